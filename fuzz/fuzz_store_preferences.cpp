// The presence store's local preferences and the record of earlier versions: reading never
// throws or crashes, a record that reads writes back to one that reads the same, and a
// migrated record never carries a negative snack count.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "presence/store/MacPresenceStore.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::text(data, size);
    // The suite hands over values it read through the bounded parse.
    const auto parsed = parseJsonBounded(bytes);
    if (!parsed) return 0;
    const nlohmann::json& json = *parsed;

    if (const auto prefs = MacPresenceStore::decodeLocalPreferences(json)) {
        const auto again = MacPresenceStore::decodeLocalPreferences(MacPresenceStore::encodeLocalPreferences(*prefs));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == *prefs);
    }
    if (const auto migrated = MacPresenceStore::migrateLegacyPreferences(json, [] { return std::string("77"); })) {
        FUZZ_CHECK(migrated->snacksCount >= 0);
        FUZZ_CHECK(migrated->rewardedEventIDs.empty());
        FUZZ_CHECK(MacPresenceStore::decodeLocalPreferences(MacPresenceStore::encodeLocalPreferences(*migrated)).has_value());
    }
    return 0;
}
