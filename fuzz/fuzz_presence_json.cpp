// The presence values' one JSON form (relay, live socket, peers, caches, widgets): the
// decoders never throw, and every value that decodes encodes to JSON that decodes to a
// value encoding to the same JSON.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "presence/PresenceJson.hpp"

using namespace nappaw;

namespace {

template <class T>
void roundTrip(const nlohmann::json& json) {
    const auto value = decodePresenceValue<T>(json);
    if (!value) return;
    // Dates travel as whole milliseconds, so the first encoding may round a fraction a
    // peer sent; from there the JSON form is stable and decodes to the same value.
    const auto encoded = encodePresenceValue(*value);
    FUZZ_CHECK(encoded.has_value());
    const auto again = decodePresenceValue<T>(*encoded);
    FUZZ_CHECK(again.has_value());
    const auto reencoded = encodePresenceValue(*again);
    FUZZ_CHECK(reencoded && *reencoded == *encoded);
    FUZZ_CHECK(decodePresenceValue<T>(*reencoded) == *again);
    // What we write goes through the bounded parse of the next reader.
    const auto reread = parseJsonBounded(encoded->dump());
    FUZZ_CHECK(reread && *reread == *encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = parseJsonBounded(fuzz::text(data, size));
    if (!json) return 0;
    roundTrip<PetTravel>(*json);
    roundTrip<PetVisit>(*json);
    roundTrip<PetAwayNote>(*json);
    roundTrip<PetState>(*json);
    roundTrip<RegisteredDevice>(*json);
    roundTrip<DeviceRegistry>(*json);
    roundTrip<PetEventPayload>(*json);
    roundTrip<PetEvent>(*json);
    roundTrip<PetEventLog>(*json);
    roundTrip<PetPresence>(*json);
    roundTrip<PresenceWidgetSnapshot>(*json);

    // A list from a newer peer: unknown kinds are skipped, the rest read as events do.
    if (const auto list = decodePetEventList(*json)) {
        FUZZ_CHECK(json->is_array());
        FUZZ_CHECK(list->events.size() + list->skippedUnknownTypes == json->size());
        for (const auto& event : list->events) {
            const auto encoded = encodePresenceValue(event);
            FUZZ_CHECK(encoded.has_value());
            const auto again = decodePresenceValue<PetEvent>(*encoded);
            FUZZ_CHECK(again && encodePresenceValue(*again) == *encoded);
        }
    }
    return 0;
}
