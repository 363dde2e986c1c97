// The paired device key's record as the keyring hands it back (another program, or a damaged
// keyring, may have written anything there). A record reads as a key only when it is an
// object whose "sign" decodes to 32 bytes and whose "deviceID" is a string; a key read is
// written back as a record that reads as the same key; the keyring's reader agrees with the
// record's, and a keyring that fails the read is an error, never "absent".
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "fish/wire/StrictJson.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "server/FriendsIdentity.hpp"

using namespace nappaw;

namespace {

// What the reader must hold to make a key of the record.
bool hasKeyFields(std::string_view text) {
    const auto parsed = wirejson::parse(text);
    if (!parsed || !parsed->is_object()) return false;
    const auto sign = parsed->find("sign");
    const auto device = parsed->find("deviceID");
    if (sign == parsed->end() || !sign->is_string() || device == parsed->end() || !device->is_string()) return false;
    const auto raw = Base64::decodeUrl(sign->get<std::string>());
    return raw && raw->size() == 32;
}

bool sameKey(const PelkoDeviceKey& a, const PelkoDeviceKey& b) {
    return a.deviceID == b.deviceID && a.ownerID == b.ownerID && a.signing.raw() == b.signing.raw();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView record(data, size);
    const auto text = fuzz::text(data, size);
    const auto key = PelkoDeviceKeyStore::decode(record);
    // A key needs its fields; fields that are there may still be refused (an "ownerID" of
    // another type, say), never the other way round.
    if (key) FUZZ_CHECK(hasKeyFields(text));

    const PelkoDeviceKeyStore keys;
    MemorySecretStore store;
    FUZZ_CHECK(store.write(keys.baseQuery(), record, "fuzz").has_value());
    const auto loaded = keys.loadChecked(store);
    FUZZ_CHECK(loaded.has_value());
    FUZZ_CHECK(loaded->has_value() == key.has_value());
    if (key) {
        FUZZ_CHECK(sameKey(**loaded, *key));
        // Written back, it reads as the same key.
        FUZZ_CHECK(keys.save(store, *key).has_value());
        const auto again = keys.loadChecked(store);
        FUZZ_CHECK(again && *again && sameKey(**again, *key));
    }

    store.setReadFailure([](const SecretItemKey&) { return SecretStoreError{secret_status::ioError, "fuzz"}; });
    FUZZ_CHECK(!keys.loadChecked(store).has_value());
    return 0;
}
