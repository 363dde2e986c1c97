// The device key's record as the keyring hands it back: any bytes either give no key or
// a key that saves and reads back the same (its signing key, device id and owner), and the
// saved record is read by the same reader. Nothing throws past the reader.
#include <cstdint>

#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "server/FriendsIdentity.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySecretStore store;
    const PelkoDeviceKeyStore keys;
    FUZZ_CHECK(store.write(keys.baseQuery(), ByteView(data, size), "device key").has_value());
    const auto key = keys.load(store);
    if (!key) return 0;

    MemorySecretStore again;
    FUZZ_CHECK(keys.save(again, *key).has_value());
    const auto reread = keys.load(again);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->deviceID == key->deviceID);
    FUZZ_CHECK(reread->ownerID == key->ownerID);
    FUZZ_CHECK(reread->signing.rawPublicKey() == key->signing.rawPublicKey());
    return 0;
}
