// The presence store's two day records as they are read back from the app-group defaults:
// the stand hours and the water-equivalent of this computer's drinks. They never throw; a
// record that decodes holds only hours of the day, and encodes to JSON that decodes to the
// same record.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "presence/store/MacPresenceDayRecords.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = parseJsonBounded(fuzz::text(data, size));
    if (!input) return 0;
    if (const auto hours = StandHoursRecord::decode(*input)) {
        for (const int hour : hours->hours) FUZZ_CHECK(hour >= 0 && hour <= 23);
        const auto again = StandHoursRecord::decode(hours->toJson());
        FUZZ_CHECK(again.has_value() && *again == *hours);
    }
    if (const auto drinks = LocalDrinkMLRecord::decode(*input)) {
        const auto again = LocalDrinkMLRecord::decode(drinks->toJson());
        FUZZ_CHECK(again.has_value() && *again == *drinks);
    }
    return 0;
}
