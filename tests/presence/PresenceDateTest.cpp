/*
 * Checks the conversion of a PresenceDate, built from seconds as a double, to whole epoch
 * milliseconds, and the JSON reading and writing of such dates. Reading keeps a fraction of a
 * millisecond, while writing rounds it away, so a round trip may change the value.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "presence/PresenceDate.hpp"
#include "presence/PresenceJson.hpp"

namespace nappaw {
namespace {

struct MillisCase {
    double seconds;
    std::int64_t millis;
};

TEST(PresenceModelDate, EpochMillisecondsRoundsHalvesAwayFromZeroAndClamps) {
    const double inf = std::numeric_limits<double>::infinity();
    // 0.0625 s is exact in binary, so 62.5 ms is a true half and becomes 63. The value just below
    // 0.5 ms catches rounding by adding 0.5 and truncating, which would give 1. Non-finite times
    // become 0, and huge ones stop at 2^60 in either direction.
    const MillisCase cases[] = {
        {0.0625, 63},
        {-0.0625, -63},
        {0.0624, 62},
        {0.0005, 1},      // 0.5 ms
        {-0.0005, -1},    // -0.5 ms
        {0.49999999999999994 / 1000, 0},
        {inf, 0},
        {-inf, 0},
        {std::nan(""), 0},
        {std::ldexp(1.0, 61) / 1000, std::int64_t{1} << 60},
        {-std::ldexp(1.0, 61) / 1000, -(std::int64_t{1} << 60)},
        {1700000000.123, 1700000000123},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(epochMilliseconds(PresenceDate::fromSeconds(c.seconds)), c.millis) << c.seconds;
    }
}

TEST(PresenceModelDate, DecodeReadsIntegerAndFractionalMillisecondsAndRejectsOthers) {
    using nlohmann::json;
    EXPECT_EQ(decodePresenceDate(json(1500)), PresenceDate::fromMillis(1500));
    EXPECT_EQ(decodePresenceDate(json(-1500)), PresenceDate::fromMillis(-1500));
    EXPECT_EQ(decodePresenceDate(json(1.6)), PresenceDate::fromSeconds(1.6 / 1000));
    // Beyond 64 bits the number is read as a double and clamps when written again.
    const auto huge = decodePresenceDate(json::parse("18446744073709551615"));
    EXPECT_EQ(epochMilliseconds(huge), std::int64_t{1} << 60);
    for (const json& bad : {json("1500"), json(nullptr), json::array(), json(true)}) {
        EXPECT_THROW(decodePresenceDate(bad), PresenceDecodingError) << bad.dump();
    }
    json written;
    encodePresenceDate(written, PresenceDate::fromSeconds(1.0001));
    EXPECT_EQ(written, json(1000));
    // The equality above would also hold for 1000.0, so the stored number type is checked
    // separately.
    EXPECT_TRUE(written.is_number_integer());
}

}  // namespace
}  // namespace nappaw
