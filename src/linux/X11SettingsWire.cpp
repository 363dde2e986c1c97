/*
 * Extracts the integer settings from an XSETTINGS property value. A bounds-checked cursor walks
 * the bytes in the byte order named by the first one, and the parser reads the header and then
 * each entry in turn. Strings and colours are stepped over just to reach the next entry, and one
 * malformed entry rejects the whole value.
 */
#include "linux/X11SettingsWire.hpp"

#include <set>

namespace nappaw::x11 {

namespace {
constexpr std::uint8_t kLsbFirst = 0;
constexpr std::uint8_t kMsbFirst = 1;
constexpr std::uint8_t kTypeInteger = 0;
constexpr std::uint8_t kTypeString = 1;
constexpr std::uint8_t kTypeColor = 2;

// A forward cursor in which pos_ never passes the end, so the size minus pos_ can't wrap around. A
// failed call leaves the position where it was.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, bool msbFirst) : bytes_(bytes), msbFirst_(msbFirst) {}

    bool skip(std::uint64_t n) {
        if (n > bytes_.size() - pos_) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The 64-bit sum keeps a length near
    // the 32-bit maximum from wrapping to a small skip.
    bool skipPadded(std::uint64_t n) { return skip(n + (4 - n % 4) % 4); }
    std::optional<std::uint8_t> u8() {
        if (bytes_.size() - pos_ < 1) return std::nullopt;
        return bytes_[pos_++];
    }
    std::optional<std::uint16_t> u16() { return number<std::uint16_t, 2>(); }
    std::optional<std::uint32_t> u32() { return number<std::uint32_t, 4>(); }
    std::optional<std::string> paddedString(std::uint64_t n) {
        // Checked before the string is built, so a false length neither allocates nor reads past
        // the end.
        if (n > bytes_.size() - pos_) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(n));
        if (!skipPadded(n)) return std::nullopt;
        return s;
    }

private:
    template <class T, std::size_t N>
    std::optional<T> number() {
        if (bytes_.size() - pos_ < N) return std::nullopt;
        T v = 0;
        for (std::size_t i = 0; i < N; ++i) {
            // Picks the most significant byte first in either order: bytes 01 02 give 0x0102 when
            // msbFirst_ is set and 0x0201 when it isn't.
            const std::size_t at = msbFirst_ ? i : N - 1 - i;
            v = static_cast<T>((v << 8) | bytes_[pos_ + at]);
        }
        pos_ += N;
        return v;
    }
    std::span<const std::uint8_t> bytes_;
    bool msbFirst_;
    std::size_t pos_ = 0;
};
}  // namespace

std::optional<std::map<std::string, std::int32_t>> parseXSettingsIntegers(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || (bytes[0] != kLsbFirst && bytes[0] != kMsbFirst)) return std::nullopt;
    Reader r(bytes, bytes[0] == kMsbFirst);
    // Steps over the byte-order mark and the three bytes that pad it.
    if (!r.skip(4)) return std::nullopt;
    const auto serial = r.u32();
    const auto count = r.u32();
    if (!serial || !count || *count > kMaxXSettingsEntries) return std::nullopt;

    std::map<std::string, std::int32_t> integers;
    std::set<std::string> seen;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = r.u8();
        if (!type || !r.skip(1)) return std::nullopt;
        const auto nameLength = r.u16();
        if (!nameLength) return std::nullopt;
        auto name = r.paddedString(*nameLength);
        if (!name || !seen.insert(*name).second) return std::nullopt;
        if (!r.u32()) return std::nullopt;  // serial of the entry's last change
        switch (*type) {
            case kTypeInteger: {
                const auto value = r.u32();
                if (!value) return std::nullopt;
                // The wire value is read unsigned and reinterpreted, so 0xffffffff is stored as
                // -1.
                integers[*name] = static_cast<std::int32_t>(*value);
                break;
            }
            case kTypeString: {
                const auto length = r.u32();
                if (!length || !r.skipPadded(*length)) return std::nullopt;
                break;
            }
            case kTypeColor:
                if (!r.skip(8)) return std::nullopt;
                break;
            default:
                // The length of an unknown type isn't known, so the start of the next entry can't
                // be found.
                return std::nullopt;
        }
    }
    return integers;
}

}  // namespace nappaw::x11
