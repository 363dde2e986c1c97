// The XSETTINGS reader against byte fixtures, well formed and hostile.
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "linux/X11ReduceMotionSetting.hpp"
#include "linux/X11SettingsWire.hpp"

using namespace nappaw;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds a settings value entry by entry, in either byte order.
struct Table {
    bool msb = false;
    Bytes bytes;
    std::uint32_t count = 0;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        if (msb) bytes.insert(bytes.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(std::uint8_t(msb ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    // Pads to a multiple of four of the whole body, not of this string. That gives the right
    // padding only because every entry starts on a four-byte boundary, and the 12-byte header put
    // in front later keeps it so.
    void padded(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        while (bytes.size() % 4) u8(0);
    }
    // Writes what all entry types share; the caller must append the value in that type's layout.
    // The length is the unpadded one: "Net/ThemeName" is told as 13 and takes 16 bytes.
    void head(std::uint8_t type, const std::string& name) {
        ++count;
        u8(type);
        u8(0);
        u16(static_cast<std::uint16_t>(name.size()));
        padded(name);
        u32(7);  // last-change serial
    }
    Table& integer(const std::string& name, std::int32_t v) {
        head(0, name);
        u32(static_cast<std::uint32_t>(v));
        return *this;
    }
    Table& string(const std::string& name, const std::string& v) {
        head(1, name);
        u32(static_cast<std::uint32_t>(v.size()));
        padded(v);
        return *this;
    }
    Table& color(const std::string& name) {
        head(2, name);
        for (int i = 0; i < 4; ++i) u16(0x1234);
        return *this;
    }
    // The header goes into a second table of the same byte order, since the count is known only
    // once the entries are in. A claimed count replaces the real one, so a header can disagree
    // with its entries.
    Bytes build(std::optional<std::uint32_t> claimedCount = {}) const {
        Table t{msb, {}, 0};
        t.u8(msb ? 1 : 0);
        t.u8(0), t.u8(0), t.u8(0);
        t.u32(42);
        t.u32(claimedCount.value_or(count));
        Bytes out = t.bytes;
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
};

// Two integers among four entries: the reader has to step over the string and the colour by their
// exact sizes to reach "Xft/DPI" at the end.
Table typical(bool msb) {
    Table t{msb, {}, 0};
    t.string("Net/ThemeName", "Adwaita").integer("Net/EnableAnimations", 0).color("Gtk/Color").integer(
        "Xft/DPI", 98304);
    return t;
}

}  // namespace

TEST(XSettingsWire, ReadsIntegersInBothByteOrders) {
    for (const bool msb : {false, true}) {
        const auto parsed = x11::parseXSettingsIntegers(typical(msb).build());
        ASSERT_TRUE(parsed) << "msb " << msb;
        EXPECT_EQ(parsed->size(), 2u);
        EXPECT_EQ(parsed->at("Net/EnableAnimations"), 0);
        // 98304 is 0x00018000, which reads as another number with its bytes swapped; the 0 above
        // would look the same in either order.
        EXPECT_EQ(parsed->at("Xft/DPI"), 98304);
    }
    // A bare 12-byte header is a valid table without settings: an empty map, not a refusal.
    EXPECT_EQ(x11::parseXSettingsIntegers(Table{}.build())->size(), 0u);
}

struct MalformedCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }


class XSettingsMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(XSettingsMalformed, IsRefusedWhole) { EXPECT_FALSE(x11::parseXSettingsIntegers(GetParam().bytes)); }

namespace {
// Works on a copy, so one good table serves several cases. The drop must not exceed the size, or
// the unsigned subtraction wraps.
Bytes truncated(Bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}
Bytes withByte(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}
std::vector<MalformedCase> malformedCases() {
    const Bytes good = typical(false).build();
    Table hugeString;
    hugeString.head(1, "Net/ThemeName");
    // Rounding this length up to four in 32 bits would wrap to 0, so a bounds check made after the
    // padding would pass.
    hugeString.u32(0xFFFFFFFF);
    Table longName;
    // Written without head(), which would store the name's true length, so the entry is counted by
    // hand.
    longName.u8(0), longName.u8(0), longName.u16(0xFFFF), longName.count = 1;
    Table twice;
    twice.integer("Net/EnableAnimations", 1).integer("Net/EnableAnimations", 0);
    Table unknownType;
    unknownType.head(3, "Odd/Type");
    // A value follows, so the type is the only thing wrong with the entry.
    unknownType.u32(0);
    return {
        {"empty", {}},
        {"header only", truncated(good, good.size() - 8)},
        {"cut in the last entry", truncated(good, 2)},
        {"cut in padding", truncated(good, 1)},
        {"unknown byte order", withByte(good, 0, 'l')},
        {"more entries claimed than present", typical(false).build(5)},
        {"entry count beyond any real table", Table{}.build(x11::kMaxXSettingsEntries + 1)},
        {"string longer than the value", hugeString.build()},
        {"name longer than the value", longName.build()},
        {"a name given twice", twice.build()},
        {"unknown entry type", unknownType.build()},
    };
}
}  // namespace

// Test names may hold only letters, digits and underscores, and must stay distinct after the
// replacement: "cut in padding" becomes "cut_in_padding".
INSTANTIATE_TEST_SUITE_P(Cases, XSettingsMalformed, ::testing::ValuesIn(malformedCases()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(XSettingsWire, ReduceMotionOnlyWhenAnimationsAreSwitchedOff) {
    auto property = [](const Bytes& bytes) {
        return std::optional<x11::Connection::Property>(x11::Connection::Property{0, 8, bytes});
    };
    EXPECT_TRUE(X11ReduceMotionSetting::reduceMotionFrom(property(typical(false).build())));
    EXPECT_FALSE(X11ReduceMotionSetting::reduceMotionFrom(
        property(Table{}.integer("Net/EnableAnimations", 1).build())));
    EXPECT_FALSE(X11ReduceMotionSetting::reduceMotionFrom(property(Table{}.integer("Xft/DPI", 0).build())));
    // The right name with the wrong type is not the setting.
    EXPECT_FALSE(X11ReduceMotionSetting::reduceMotionFrom(
        property(Table{}.string("Net/EnableAnimations", "0").build())));
    // The animations entry is still whole here, as the cut falls in the last one; the damaged tail
    // discards it too, and the setting reads as off.
    EXPECT_FALSE(X11ReduceMotionSetting::reduceMotionFrom(property(truncated(typical(false).build(), 3))));
    EXPECT_FALSE(X11ReduceMotionSetting::reduceMotionFrom(std::nullopt));
}
