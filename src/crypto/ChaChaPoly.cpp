#include "crypto/ChaChaPoly.hpp"

#include "crypto/OpenSslSupport.hpp"
#include "crypto/SecureRandom.hpp"

#include <array>
#include <cstdint>

namespace nappaw {

namespace {

int asInt(std::size_t length) { return static_cast<int>(length); }

enum class Direction { seal, open };

// One cipher context per thread and direction, bound to the cipher once and kept from
// call to call: making and freeing one costs about a fifth of sealing a short message.
// Every call sets its own key and nonce, which start the cipher and the tag afresh, so no
// call builds on another's state. The key of a thread's last call stays in its context
// until the thread's next call or its end, when OpenSSL frees the context and wipes it.
EVP_CIPHER_CTX* threadContext(Direction direction) {
    thread_local openssl::CipherContext sealing;
    thread_local openssl::CipherContext opening;
    openssl::CipherContext& cached = direction == Direction::seal ? sealing : opening;
    if (!cached) {
        openssl::CipherContext made(EVP_CIPHER_CTX_new());
        const int encrypt = direction == Direction::seal ? 1 : 0;
        if (!made || EVP_CipherInit_ex2(made.get(), openssl::chaCha20Poly1305(), nullptr, nullptr, encrypt, nullptr) != 1) {
            return nullptr;
        }
        cached = std::move(made);
    }
    return cached.get();
}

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

    EVP_CIPHER_CTX* const context = threadContext(Direction::seal);
    if (!context || EVP_EncryptInit_ex2(context, nullptr, key.data(), nonce.data(), nullptr) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    int length = 0;
    if (!associatedData.empty()
        && EVP_EncryptUpdate(context, nullptr, &length, associatedData.data(), asInt(associatedData.size())) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }

    Bytes box(nonceLength + plaintext.size() + tagLength);
    std::copy(nonce.begin(), nonce.end(), box.begin());
    std::uint8_t* const ciphertext = box.data() + nonceLength;
    if (!plaintext.empty()) {
        if (EVP_EncryptUpdate(context, ciphertext, &length, plaintext.data(), asInt(plaintext.size())) != 1
            || static_cast<std::size_t>(length) != plaintext.size()) {
            return std::unexpected(CryptoError::backendFailed);
        }
    }
    int finalLength = 0;
    if (EVP_EncryptFinal_ex(context, ciphertext + plaintext.size(), &finalLength) != 1 || finalLength != 0
        || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, asInt(tagLength), ciphertext + plaintext.size()) != 1) {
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

    EVP_CIPHER_CTX* const context = threadContext(Direction::open);
    if (!context || EVP_DecryptInit_ex2(context, nullptr, key.data(), nonce.data(), nullptr) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    int length = 0;
    if (!associatedData.empty()
        && EVP_DecryptUpdate(context, nullptr, &length, associatedData.data(), asInt(associatedData.size())) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    // The plaintext is written before the tag is checked; on failure it is wiped with
    // the buffer and never returned.
    SecureBytes plaintext(ciphertextLength);
    if (!ciphertext.empty()) {
        if (EVP_DecryptUpdate(context, plaintext.data(), &length, ciphertext.data(), asInt(ciphertext.size())) != 1
            || static_cast<std::size_t>(length) != ciphertextLength) {
            return std::unexpected(CryptoError::backendFailed);
        }
    }
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, asInt(tagLength), tag.data()) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    std::uint8_t spare[16];
    int finalLength = 0;
    if (EVP_DecryptFinal_ex(context, spare, &finalLength) != 1) {
        return std::unexpected(CryptoError::authenticationFailed);
    }
    return plaintext;
}

}  // namespace nappaw
