// The fish wallet's two stored values as they are read back from the defaults: the queue
// of unsent facts and the snapshot of the server state. Neither reader throws; the queue
// hands out only facts within the age limit and never grows past its cap; a snapshot that
// decodes encodes to JSON that decodes to the same snapshot.
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "fish/FishOutbox.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "wellness/ReminderSettings.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = parseJsonBounded(fuzz::text(data, size));
    if (!input) return 0;

    if (const auto snapshot = FishLocalSnapshot::decode(*input)) {
        const auto again = FishLocalSnapshot::decode(snapshot->toJson());
        FUZZ_CHECK(again.has_value() && *again == *snapshot);
    }

    constexpr std::int64_t now = 1'765'022'400'000;
    MemoryDefaults suite;
    MemoryDefaults standard;
    suite.set(FishOutbox::kDefaultsKey, *input);
    const FishOutbox outbox(suite, standard, true);
    const auto facts = outbox.load(now);
    for (const auto& fact : facts) FUZZ_CHECK(fact.at >= now - FishOutbox::kMaxAgeMillis);
    FishFact fresh;
    fresh.id = "FUZZ-FRESH";
    fresh.at = now;
    outbox.enqueue(fresh, ReminderSettings{}, now, Calendar::fixed("UTC0"));
    const auto stored = suite.value(FishOutbox::kDefaultsKey);
    FUZZ_CHECK(!stored || (stored->is_array() && stored->size() <= FishOutbox::kMaxFacts));
    outbox.remove({"FUZZ-FRESH"}, now);
    return 0;
}
