// Costs of the primitives the request signer, the friend inbox and the LAN frames lean on.
#include "crypto/ChaChaPoly.hpp"
#include "crypto/Ed25519.hpp"
#include "crypto/Sha256.hpp"

#include <benchmark/benchmark.h>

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
