/*
 * Looks up translations through one process-wide catalog, and measures, cuts, trims, upper-cases
 * and fills UTF-8 text. The catalog sits in a function-local static that is read and replaced
 * under one mutex. The Unicode functions walk their text through decodeAt, which moves forward
 * even over invalid bytes, so malformed input neither stops a loop nor gets lost from the text
 * that is kept. Offsets are in bytes throughout, and cuts fall only where a code point starts or
 * ends.
 */
#include "base/Text.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include <utf8proc.h>

namespace nappaw {

namespace {
// Built on first use, as the catalog is, so a call made while other files' statics are still being
// initialized finds both ready.
std::mutex& catalogMutex() {
    static std::mutex m;
    return m;
}
// The caller must hold catalogMutex for as long as it uses the returned reference.
LocalizationCatalog& catalogSlot() {
    static LocalizationCatalog catalog;
    return catalog;
}

// Decodes one code point at i; invalid bytes decode as -1 and advance one byte.
utf8proc_int32_t decodeAt(std::string_view s, std::size_t& i) {
    utf8proc_int32_t cp = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    // utf8proc reports invalid input with a negative count; stepping one byte then keeps the
    // caller's loop moving. Callers make sure that i is below s.size().
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
    return n > 0 ? cp : -1;
}

// Byte offsets at which grapheme clusters start, plus s.size() at the end.
template <class F>
void forEachClusterStart(std::string_view s, F&& onStart) {
    // onStart returns false to end the walk early, which spares a truncation the rest of a long
    // text.
    std::size_t i = 0;
    utf8proc_int32_t prev = -1;
    // utf8proc keeps its progress here through sequences that a pair of neighbours cannot settle,
    // such as joined emoji and flags made of regional indicators.
    utf8proc_int32_t state = 0;
    bool first = true;
    while (i < s.size()) {
        const std::size_t start = i;
        const utf8proc_int32_t cp = decodeAt(s, i);
        // An invalid byte has a boundary on both sides and so forms its own cluster: an "a", a
        // stray 0xFF and a "b" make three. The short circuit also keeps -1 from reaching utf8proc
        // as a code point.
        bool boundary = first || cp < 0 || prev < 0 || utf8proc_grapheme_break_stateful(prev, cp, &state);
        // What was gathered before an invalid byte must not join the text after it.
        if (cp < 0 || prev < 0) state = 0;
        if (boundary && !onStart(start)) return;
        prev = cp;
        first = false;
    }
}

bool isUnicodeSpace(utf8proc_int32_t cp) {
    // Invalid bytes count as content, so trimming keeps them and a text made of them is not blank.
    if (cp < 0) return false;
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85:
        case 0x2028: case 0x2029:
            return true;
        default:
            break;
    }
    // The space-separator category leaves out the control characters and the line and paragraph
    // separators, which is why the switch lists them.
    return utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS;
}
// Upper-case mappings to more than one code point (the unconditional ones of Unicode's
// SpecialCasing); every other code point maps through utf8proc's simple mapping.
struct FullUpper {
    utf8proc_int32_t from;
    std::array<utf8proc_int32_t, 3> to;  // unused places are 0
};
constexpr FullUpper kFullUpper[] = {
    {0x00DF, {0x0053, 0x0053, 0}}, {0x0149, {0x02BC, 0x004E, 0}}, {0x01F0, {0x004A, 0x030C, 0}},
    {0x0390, {0x0399, 0x0308, 0x0301}}, {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552, 0}},
    {0x1E96, {0x0048, 0x0331, 0}}, {0x1E97, {0x0054, 0x0308, 0}}, {0x1E98, {0x0057, 0x030A, 0}},
    {0x1E99, {0x0059, 0x030A, 0}}, {0x1E9A, {0x0041, 0x02BE, 0}}, {0x1F50, {0x03A5, 0x0313, 0}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}}, {0x1F56, {0x03A5, 0x0313, 0x0342}},
    {0x1F80, {0x1F08, 0x0399, 0}}, {0x1F81, {0x1F09, 0x0399, 0}}, {0x1F82, {0x1F0A, 0x0399, 0}},
    {0x1F83, {0x1F0B, 0x0399, 0}}, {0x1F84, {0x1F0C, 0x0399, 0}}, {0x1F85, {0x1F0D, 0x0399, 0}},
    {0x1F86, {0x1F0E, 0x0399, 0}}, {0x1F87, {0x1F0F, 0x0399, 0}}, {0x1F88, {0x1F08, 0x0399, 0}},
    {0x1F89, {0x1F09, 0x0399, 0}}, {0x1F8A, {0x1F0A, 0x0399, 0}}, {0x1F8B, {0x1F0B, 0x0399, 0}},
    {0x1F8C, {0x1F0C, 0x0399, 0}}, {0x1F8D, {0x1F0D, 0x0399, 0}}, {0x1F8E, {0x1F0E, 0x0399, 0}},
    {0x1F8F, {0x1F0F, 0x0399, 0}}, {0x1F90, {0x1F28, 0x0399, 0}}, {0x1F91, {0x1F29, 0x0399, 0}},
    {0x1F92, {0x1F2A, 0x0399, 0}}, {0x1F93, {0x1F2B, 0x0399, 0}}, {0x1F94, {0x1F2C, 0x0399, 0}},
    {0x1F95, {0x1F2D, 0x0399, 0}}, {0x1F96, {0x1F2E, 0x0399, 0}}, {0x1F97, {0x1F2F, 0x0399, 0}},
    {0x1F98, {0x1F28, 0x0399, 0}}, {0x1F99, {0x1F29, 0x0399, 0}}, {0x1F9A, {0x1F2A, 0x0399, 0}},
    {0x1F9B, {0x1F2B, 0x0399, 0}}, {0x1F9C, {0x1F2C, 0x0399, 0}}, {0x1F9D, {0x1F2D, 0x0399, 0}},
    {0x1F9E, {0x1F2E, 0x0399, 0}}, {0x1F9F, {0x1F2F, 0x0399, 0}}, {0x1FA0, {0x1F68, 0x0399, 0}},
    {0x1FA1, {0x1F69, 0x0399, 0}}, {0x1FA2, {0x1F6A, 0x0399, 0}}, {0x1FA3, {0x1F6B, 0x0399, 0}},
    {0x1FA4, {0x1F6C, 0x0399, 0}}, {0x1FA5, {0x1F6D, 0x0399, 0}}, {0x1FA6, {0x1F6E, 0x0399, 0}},
    {0x1FA7, {0x1F6F, 0x0399, 0}}, {0x1FA8, {0x1F68, 0x0399, 0}}, {0x1FA9, {0x1F69, 0x0399, 0}},
    {0x1FAA, {0x1F6A, 0x0399, 0}}, {0x1FAB, {0x1F6B, 0x0399, 0}}, {0x1FAC, {0x1F6C, 0x0399, 0}},
    {0x1FAD, {0x1F6D, 0x0399, 0}}, {0x1FAE, {0x1F6E, 0x0399, 0}}, {0x1FAF, {0x1F6F, 0x0399, 0}},
    {0x1FB2, {0x1FBA, 0x0399, 0}}, {0x1FB3, {0x0391, 0x0399, 0}}, {0x1FB4, {0x0386, 0x0399, 0}},
    {0x1FB6, {0x0391, 0x0342, 0}}, {0x1FB7, {0x0391, 0x0342, 0x0399}}, {0x1FBC, {0x0391, 0x0399, 0}},
    {0x1FC2, {0x1FCA, 0x0399, 0}}, {0x1FC3, {0x0397, 0x0399, 0}}, {0x1FC4, {0x0389, 0x0399, 0}},
    {0x1FC6, {0x0397, 0x0342, 0}}, {0x1FC7, {0x0397, 0x0342, 0x0399}}, {0x1FCC, {0x0397, 0x0399, 0}},
    {0x1FD2, {0x0399, 0x0308, 0x0300}}, {0x1FD3, {0x0399, 0x0308, 0x0301}}, {0x1FD6, {0x0399, 0x0342, 0}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}}, {0x1FE3, {0x03A5, 0x0308, 0x0301}},
    {0x1FE4, {0x03A1, 0x0313, 0}}, {0x1FE6, {0x03A5, 0x0342, 0}}, {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0399, 0}}, {0x1FF3, {0x03A9, 0x0399, 0}}, {0x1FF4, {0x038F, 0x0399, 0}},
    {0x1FF6, {0x03A9, 0x0342, 0}}, {0x1FF7, {0x03A9, 0x0342, 0x0399}}, {0x1FFC, {0x03A9, 0x0399, 0}},
    {0xFB00, {0x0046, 0x0046, 0}}, {0xFB01, {0x0046, 0x0049, 0}}, {0xFB02, {0x0046, 0x004C, 0}},
    {0xFB03, {0x0046, 0x0046, 0x0049}}, {0xFB04, {0x0046, 0x0046, 0x004C}}, {0xFB05, {0x0053, 0x0054, 0}},
    {0xFB06, {0x0053, 0x0054, 0}}, {0xFB13, {0x0544, 0x0546, 0}}, {0xFB14, {0x0544, 0x0535, 0}},
    {0xFB15, {0x0544, 0x053B, 0}}, {0xFB16, {0x054E, 0x0546, 0}}, {0xFB17, {0x0544, 0x053D, 0}},
};
// upperCased searches this table by halves, so an entry added out of order must fail the build
// rather than be missed at run time.
static_assert(std::ranges::is_sorted(kFullUpper, {}, &FullUpper::from));

void appendUTF8(std::string& out, utf8proc_int32_t cp) {
    // Four bytes are the longest UTF-8 form of a code point, and utf8proc adds no terminator, so
    // the count it returns sets the length.
    utf8proc_uint8_t buffer[4];
    const auto n = utf8proc_encode_char(cp, buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}
}  // namespace

std::string localized(std::string_view text, std::string_view comment) {
    // The lock is held while the catalog runs, so a replacement cannot destroy it in the middle of
    // a call. A catalog must therefore not call localized or installLocalizationCatalog itself:
    // the mutex is not recursive.
    std::lock_guard lock(catalogMutex());
    if (auto& catalog = catalogSlot()) {
        std::string translated = catalog(text, comment);
        if (!translated.empty()) return translated;
    }
    return std::string(text);
}

void installLocalizationCatalog(LocalizationCatalog catalog) {
    std::lock_guard lock(catalogMutex());
    catalogSlot() = std::move(catalog);
}

std::size_t graphemeCount(std::string_view utf8) {
    std::size_t count = 0;
    forEachClusterStart(utf8, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string truncateGraphemes(std::string_view utf8, std::size_t maxGraphemes) {
    std::size_t count = 0;
    // Stands when the text has no more than maxGraphemes clusters, and the whole text is returned.
    std::size_t cut = utf8.size();
    forEachClusterStart(utf8, [&](std::size_t start) {
        // The cut is the start of the first cluster too many. With a limit of 2, "abc" counts the
        // starts 0 and 1, then cuts at 2 and leaves "ab"; a limit of 0 cuts at the first start.
        if (count == maxGraphemes) {
            cut = start;
            return false;
        }
        ++count;
        return true;
    });
    return std::string(utf8.substr(0, cut));
}

std::string trimWhitespace(std::string_view utf8) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seenContent = false;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        const utf8proc_int32_t cp = decodeAt(utf8, i);
        if (!isUnicodeSpace(cp)) {
            if (!seenContent) begin = start;
            seenContent = true;
            // Moves past each content code point, so inner spaces stay and only the trailing ones
            // fall away: " a b " ends with begin 1 and end 4, which gives "a b".
            end = i;
        }
    }
    if (!seenContent) return {};
    return std::string(utf8.substr(begin, end - begin));
}

bool isBlank(std::string_view utf8) { return trimWhitespace(utf8).empty(); }

std::string upperCased(std::string_view utf8) {
    std::string out;
    // Only a starting size, since a mapping can lengthen the text: U+0390 takes 2 bytes and
    // becomes three code points of 2 bytes each.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        const utf8proc_int32_t cp = decodeAt(utf8, i);
        if (cp < 0) {
            out.append(utf8.substr(start, i - start));
            continue;
        }
        // The search gives the first entry not below cp, which may be a different character or the
        // table's end, so both are checked before its mapping is used.
        const auto* full = std::ranges::lower_bound(kFullUpper, cp, {}, &FullUpper::from);
        if (full != std::ranges::end(kFullUpper) && full->from == cp) {
            for (auto mapped : full->to)
                if (mapped != 0) appendUTF8(out, mapped);
            continue;
        }
        // utf8proc returns the code point itself when it has no upper-case form, so digits, signs
        // and capitals pass through.
        appendUTF8(out, utf8proc_toupper(cp));
    }
    return out;
}

std::string fillFormat(std::string_view format, std::span<const std::string_view> values) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size();) {
        const std::string_view rest = format.substr(i);
        // The slot's length in the format, or 0 for none. "%@ of %lld%%" with "3" and "5" becomes
        // "3 of 5%".
        const std::size_t slot = rest.starts_with("%@") ? 2 : rest.starts_with("%lld") ? 4 : 0;
        if (slot > 0) {
            // A slot is skipped even when the values have run out, so it leaves no placeholder
            // behind; surplus values are ignored.
            if (next != values.end()) out.append(*next++);
            i += slot;
            continue;
        }
        if (rest.starts_with("%%")) {
            out.push_back('%');
            i += 2;
            continue;
        }
        // A lone "%" or an unknown specifier lands here and is copied byte by byte.
        out.push_back(format[i]);
        ++i;
    }
    return out;
}

std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> values) {
    // The list's array outlives this call, so a span over it is enough and nothing is copied.
    return fillFormat(format, std::span<const std::string_view>(values.begin(), values.size()));
}

}  // namespace nappaw
