// The presence relay's answers and push payloads: no reader throws or crashes,
// every answer that reads respects its bounds, and what we write of it reads
// back to the same value (after the first pass, which may round a date's
// fraction to whole milliseconds).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "presence/transport/PresencePushPayload.hpp"
#include "presence/transport/RelayWireModels.hpp"

using namespace nappaw;

namespace {

// T comes from the holder the caller passes. Null means the text does not read as T; otherwise the
// pointer is into holder, so it is good only while holder lives and keeps its value.
template <class T>
const T* roundTrip(std::string_view text, std::optional<T>& holder) {
    auto value = decodeRelayBody<T>(text);
    if (!value) return nullptr;
    const auto encoded = encodeRelayValue(*value);
    FUZZ_CHECK(encoded.has_value());
    const auto again = decodeRelayBody<T>(*encoded);
    FUZZ_CHECK(again.has_value());
    const auto reencoded = encodeRelayValue(*again);
    FUZZ_CHECK(reencoded && *reencoded == *encoded);
    FUZZ_CHECK(decodeRelayBody<T>(*reencoded) == again);
    // Hands back the first reading, not the re-read one, so callers check bounds on what the input
    // itself gave.
    holder = std::move(*value);
    return &*holder;
}

// Merges received into local settings stamped 0, so a positive stamp is newer: 1 is applied, 0 and
// -5 are not. The clock is a constant, which keeps the result the same on each run.
void checkShared(const SyncedReminderPreferences& received) {
    ReminderSettings local;
    local.modifiedAt = 0;
    constexpr std::int64_t kNowMillis = 1'765'000'000'000;
    const auto applied = applyingRemote(local, received, kNowMillis);
    FUZZ_CHECK(applied.has_value() == (received.modifiedAt > 0));
    if (!applied) return;
    // A stamp from the far future may not be kept as sent; it ends at most the cap past now.
    FUZZ_CHECK(applied->modifiedAt <= kNowMillis + ReminderSettings::kFutureStampCapMillis);
    FUZZ_CHECK(applied->sedentaryMinutes >= 15 && applied->sedentaryMinutes <= 240);
    // Minutes of a day, 0 to 24 * 60 - 1 = 1439. Start and end are not compared with each other,
    // so a sleep across midnight passes: 1380 to 420 is 23:00 to 07:00.
    FUZZ_CHECK(applied->sleepHours.startMinute >= 0 && applied->sleepHours.startMinute <= 1439);
    FUZZ_CHECK(applied->sleepHours.endMinute >= 0 && applied->sleepHours.endMinute <= 1439);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);

    std::optional<SyncedReminderPreferences> shared;
    if (const auto* value = roundTrip(text, shared)) checkShared(*value);
    std::optional<SyncedRemindersResponse> reminders;
    if (const auto* value = roundTrip(text, reminders); value && value->reminders)
        checkShared(*value->reminders);
    std::optional<PetSyncSnapshot> snapshot;
    if (const auto* value = roundTrip(text, snapshot)) FUZZ_CHECK(value->devices.size() <= kRelayMaxDevices);
    std::optional<PetPushResponse> push;
    // No bound to check on this answer; the test is roundTrip itself.
    roundTrip(text, push);
    std::optional<PetIntentResponse> intent;
    roundTrip(text, intent);
    std::optional<PetEventsPushResponse> eventsPush;
    roundTrip(text, eventsPush);
    std::optional<PetEventsPage> page;
    if (const auto* value = roundTrip(text, page)) FUZZ_CHECK(value->events.size() <= kRelayMaxPageEvents);
    std::optional<DeviceUpsertResponse> upsert;
    roundTrip(text, upsert);
    std::optional<DeviceRemoveResponse> removed;
    roundTrip(text, removed);

    (void)decodeRelayBody<PairCodeOut>(text);
    (void)decodeRelayBody<PairLinkOut>(text);
    // relayErrorCode and the full reader must agree: the error's own code when the text reads as a
    // ServerError, else "unknown".
    const std::string code = relayErrorCode(text);
    if (const auto error = decodeRelayBody<ServerError>(text)) {
        FUZZ_CHECK(code == error->error);
    } else {
        FUZZ_CHECK(code == "unknown");
    }

    if (const auto json = parseJsonBounded(text)) {
        if (const auto pushed = parsePushPayload(*json)) FUZZ_CHECK(!pushed->id.empty());
    }
    return 0;
}
