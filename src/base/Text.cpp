#include "base/Text.hpp"

#include <mutex>

#include <utf8proc.h>

namespace nappaw {

namespace {
std::mutex& catalogMutex() {
    static std::mutex m;
    return m;
}
LocalizationCatalog& catalogSlot() {
    static LocalizationCatalog catalog;
    return catalog;
}

// Decodes one code point at i; invalid bytes decode as -1 and advance one byte.
utf8proc_int32_t decodeAt(std::string_view s, std::size_t& i) {
    utf8proc_int32_t cp = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
    return n > 0 ? cp : -1;
}

// Byte offsets at which grapheme clusters start, plus s.size() at the end.
template <class F>
void forEachClusterStart(std::string_view s, F&& onStart) {
    std::size_t i = 0;
    utf8proc_int32_t prev = -1;
    utf8proc_int32_t state = 0;
    bool first = true;
    while (i < s.size()) {
        const std::size_t start = i;
        const utf8proc_int32_t cp = decodeAt(s, i);
        bool boundary = first || cp < 0 || prev < 0 || utf8proc_grapheme_break_stateful(prev, cp, &state);
        if (cp < 0 || prev < 0) state = 0;
        if (boundary && !onStart(start)) return;
        prev = cp;
        first = false;
    }
}

bool isUnicodeSpace(utf8proc_int32_t cp) {
    if (cp < 0) return false;
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85:
        case 0x2028: case 0x2029:
            return true;
        default:
            break;
    }
    return utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS;
}
}  // namespace

std::string localized(std::string_view text, std::string_view comment) {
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
    std::size_t cut = utf8.size();
    forEachClusterStart(utf8, [&](std::size_t start) {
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
            end = i;
        }
    }
    if (!seenContent) return {};
    return std::string(utf8.substr(begin, end - begin));
}

bool isBlank(std::string_view utf8) { return trimWhitespace(utf8).empty(); }

}  // namespace nappaw
