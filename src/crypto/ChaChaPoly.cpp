#include "crypto/ChaChaPoly.hpp"

#include "crypto/OpenSslSupport.hpp"
#include "crypto/SecureRandom.hpp"

#include <array>
#include <cstdint>

namespace nappaw {

namespace {

int asInt(std::size_t length) { return static_cast<int>(length); }

}  // namespace

std::expected<Bytes, CryptoError> ChaChaPoly::seal(ByteView key, ByteView plaintext, ByteView associatedData) {
    if (key.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    std::array<std::uint8_t, nonceLength> nonce{};
    if (auto filled = SecureRandom::fill(nonce); !filled) return std::unexpected(filled.error());
    return sealWithNonce(key, nonce, plaintext, associatedData);
}

std::expected<Bytes, CryptoError> ChaChaPoly::sealWithNonce(ByteView key, ByteView nonce, ByteView plaintext,
                                                            ByteView associatedData) {
    if (key.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    if (nonce.size() != nonceLength) return std::unexpected(CryptoError::invalidParameterSize);
    if (plaintext.size() > maxMessageLength || associatedData.size() > maxMessageLength) {
        return std::unexpected(CryptoError::invalidInput);
    }
    if (openssl::chaCha20Poly1305() == nullptr) return std::unexpected(CryptoError::backendFailed);

    openssl::CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex2(context.get(), openssl::chaCha20Poly1305(), key.data(), nonce.data(), nullptr) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    int length = 0;
    if (!associatedData.empty()
        && EVP_EncryptUpdate(context.get(), nullptr, &length, associatedData.data(), asInt(associatedData.size())) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }

    Bytes box(nonceLength + plaintext.size() + tagLength);
    std::copy(nonce.begin(), nonce.end(), box.begin());
    std::uint8_t* const ciphertext = box.data() + nonceLength;
    if (!plaintext.empty()) {
        if (EVP_EncryptUpdate(context.get(), ciphertext, &length, plaintext.data(), asInt(plaintext.size())) != 1
            || static_cast<std::size_t>(length) != plaintext.size()) {
            return std::unexpected(CryptoError::backendFailed);
        }
    }
    int finalLength = 0;
    if (EVP_EncryptFinal_ex(context.get(), ciphertext + plaintext.size(), &finalLength) != 1 || finalLength != 0
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, asInt(tagLength), ciphertext + plaintext.size()) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    return box;
}

std::expected<SecureBytes, CryptoError> ChaChaPoly::open(ByteView key, ByteView combinedBox, ByteView associatedData) {
    if (key.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    if (combinedBox.size() < minimumBoxLength) return std::unexpected(CryptoError::invalidParameterSize);
    const std::size_t ciphertextLength = combinedBox.size() - minimumBoxLength;
    if (ciphertextLength > maxMessageLength || associatedData.size() > maxMessageLength) {
        return std::unexpected(CryptoError::invalidInput);
    }
    if (openssl::chaCha20Poly1305() == nullptr) return std::unexpected(CryptoError::backendFailed);

    const ByteView nonce = combinedBox.first(nonceLength);
    const ByteView ciphertext = combinedBox.subspan(nonceLength, ciphertextLength);
    // OpenSSL's tag setter takes a mutable pointer; give it a copy.
    std::array<std::uint8_t, tagLength> tag{};
    const ByteView tagBytes = combinedBox.last(tagLength);
    std::copy(tagBytes.begin(), tagBytes.end(), tag.begin());

    openssl::CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex2(context.get(), openssl::chaCha20Poly1305(), key.data(), nonce.data(), nullptr) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    int length = 0;
    if (!associatedData.empty()
        && EVP_DecryptUpdate(context.get(), nullptr, &length, associatedData.data(), asInt(associatedData.size())) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    // The plaintext is written before the tag is checked; on failure it is wiped with
    // the buffer and never returned.
    SecureBytes plaintext(ciphertextLength);
    if (!ciphertext.empty()) {
        if (EVP_DecryptUpdate(context.get(), plaintext.data(), &length, ciphertext.data(), asInt(ciphertext.size())) != 1
            || static_cast<std::size_t>(length) != ciphertextLength) {
            return std::unexpected(CryptoError::backendFailed);
        }
    }
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, asInt(tagLength), tag.data()) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    std::uint8_t spare[16];
    int finalLength = 0;
    if (EVP_DecryptFinal_ex(context.get(), spare, &finalLength) != 1) {
        return std::unexpected(CryptoError::authenticationFailed);
    }
    return plaintext;
}

}  // namespace nappaw
