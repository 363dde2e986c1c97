// Costs of the primitives the request signer, the friend inbox and the LAN frames lean on.
#include "crypto/ChaChaPoly.hpp"
#include "crypto/Ed25519.hpp"
#include "crypto/SecureRandom.hpp"
#include "crypto/Sha256.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace nappaw;

Ed25519::PrivateKey benchKey() {
    auto key = Ed25519::PrivateKey::fromRaw(Bytes(32, 0x5a));
    if (!key) std::abort();
    return *key;
}

void ed25519Sign(benchmark::State& state) {
    const auto key = benchKey();
    const Bytes message(200, 0x41);
    for (auto _ : state) benchmark::DoNotOptimize(key.sign(message));
}
BENCHMARK(ed25519Sign);

void ed25519Verify(benchmark::State& state) {
    const auto key = benchKey();
    const Bytes message(200, 0x41);
    const Bytes signature = key.sign(message).value_or(Bytes{});
    for (auto _ : state) benchmark::DoNotOptimize(key.publicKey().verify(signature, message));
}
BENCHMARK(ed25519Verify);

void chaChaPolySeal1KiB(benchmark::State& state) {
    const Bytes key(32, 1);
    const Bytes plaintext(1024, 2);
    for (auto _ : state) benchmark::DoNotOptimize(ChaChaPoly::seal(key, plaintext, bytesOf("frame")));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(chaChaPolySeal1KiB);

// The cipher alone: a fixed nonce keeps the random source out of the figure (never do
// this outside a benchmark).
void chaChaPolySealWithNonce1KiB(benchmark::State& state) {
    const Bytes key(32, 1);
    const Bytes nonce(12, 3);
    const Bytes plaintext(1024, 2);
    for (auto _ : state) benchmark::DoNotOptimize(ChaChaPoly::sealWithNonce(key, nonce, plaintext, bytesOf("frame")));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(chaChaPolySealWithNonce1KiB);

// The same message through a cipher context made for it and freed after it, as seal did
// before it kept one per thread: the difference to the line above is the context's cost.
void chaChaPolyFreshContext1KiB(benchmark::State& state) {
    const Bytes key(32, 1);
    const Bytes nonce(12, 3);
    const Bytes plaintext(1024, 2);
    const ByteView aad = bytesOf("frame");
    EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    Bytes box(12 + 1024 + 16);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int length = 0;
        EVP_EncryptInit_ex2(context, cipher, key.data(), nonce.data(), nullptr);
        EVP_EncryptUpdate(context, nullptr, &length, aad.data(), static_cast<int>(aad.size()));
        EVP_EncryptUpdate(context, box.data() + 12, &length, plaintext.data(), 1024);
        EVP_EncryptFinal_ex(context, box.data() + 12 + 1024, &length);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, 16, box.data() + 12 + 1024);
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(box.data());
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(chaChaPolyFreshContext1KiB);

// The cipher on a stream, one keyed context encrypting 1 KiB after 1 KiB with no new key,
// nonce or tag: what `openssl speed -evp chacha20-poly1305 -bytes 1024` reports.
void chaChaPolyStream1KiB(benchmark::State& state) {
    const Bytes key(32, 1);
    const Bytes nonce(12, 3);
    const Bytes plaintext(1024, 2);
    Bytes out(1024);
    EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(context, cipher, key.data(), nonce.data(), nullptr);
    for (auto _ : state) {
        int length = 0;
        EVP_EncryptUpdate(context, out.data(), &length, plaintext.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(chaChaPolyStream1KiB);

// What a fresh nonce costs seal.
void secureRandomNonce(benchmark::State& state) {
    std::array<std::uint8_t, ChaChaPoly::nonceLength> nonce{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecureRandom::fill(nonce));
        benchmark::DoNotOptimize(nonce.data());
    }
}
BENCHMARK(secureRandomNonce);

void chaChaPolyOpen1KiB(benchmark::State& state) {
    const Bytes key(32, 1);
    const Bytes box = ChaChaPoly::seal(key, Bytes(1024, 2), bytesOf("frame")).value_or(Bytes{});
    for (auto _ : state) benchmark::DoNotOptimize(ChaChaPoly::open(key, box, bytesOf("frame")));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(chaChaPolyOpen1KiB);

void sha256Of1MiB(benchmark::State& state) {
    const Bytes data(1 << 20, 3);
    for (auto _ : state) benchmark::DoNotOptimize(Sha256::hash(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(sha256Of1MiB);

}  // namespace
