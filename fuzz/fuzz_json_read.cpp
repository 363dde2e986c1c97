// The bounded JSON parse every outside reader goes through: it never throws, refuses
// text nesting past the bound before parsing, and what it accepts nests within the bound,
// writes out and parses back equal. The number reads keep their ranges.
#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;

namespace {

void checkNumbers(const nlohmann::json& value) {
    if (const auto i = jsonIntegralValue(value)) {
        FUZZ_CHECK(value.is_number());
        if (value.is_number_float()) FUZZ_CHECK(static_cast<double>(*i) == value.get<double>());
        else if (value.is_number_unsigned()) FUZZ_CHECK(*i >= 0 && static_cast<std::uint64_t>(*i) == value.get<std::uint64_t>());
        else FUZZ_CHECK(*i == value.get<std::int64_t>());
    } else {
        // A signed JSON integer always fits.
        FUZZ_CHECK(!value.is_number_integer() || value.is_number_unsigned());
    }
    if (const auto d = jsonFiniteNumber(value)) FUZZ_CHECK(value.is_number() && std::isfinite(*d));
    else FUZZ_CHECK(!value.is_number());
}

void check(std::string_view text, int depth) {
    const auto parsed = parseJsonChecked(text, depth);
    const bool nests = jsonNestsWithin(text, depth);
    FUZZ_CHECK(parseJsonBounded(text, depth).has_value() == parsed.has_value());
    if (!nests) {
        FUZZ_CHECK(!parsed && parsed.error() == JsonParseError::tooDeep);
        return;
    }
    if (!parsed) {
        FUZZ_CHECK(parsed.error() == JsonParseError::notJson);
        return;
    }
    FUZZ_CHECK(jsonValueNestsWithin(*parsed, depth));
    // Written out and read again: the same value.
    const std::string written = parsed->dump();
    const auto again = parseJsonChecked(written, depth);
    FUZZ_CHECK(again && *again == *parsed);

    checkNumbers(*parsed);
    if (parsed->is_structured())
        for (const auto& element : *parsed) checkNumbers(element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    check(text, kMaxJsonDepth);
    // A small bound taken from the input, to reach its edges with short text.
    if (size > 0) check(text.substr(1), data[0] % 8);
    return 0;
}
