/*
 * Turns text into the strings the playground shows: a note cut into a head and an optional rest,
 * and a sentence saying where the pet is. Cutting works on views of the caller's UTF-8 bytes, and
 * the results are copied into strings of their own, so they don't depend on the input staying
 * alive.
 */
#include "desktop/SquishPalette.hpp"

#include <array>
#include <utility>

namespace nappaw {

namespace {

bool isTrimmed(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Trims ASCII white space and line breaks and the ideographic and no-break spaces.
std::string_view trim(std::string_view s) {
    // Gives the byte length of one blank at the front, 0 when there is none, which ends the loop
    // below. The multi-byte blanks must go whole, or half a UTF-8 character would be left.
    auto leading = [](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (isTrimmed(static_cast<unsigned char>(t[0]))) return 1;
        if (t.starts_with("\u3000")) return 3;
        if (t.starts_with("\u00a0")) return 2;
        if (t.starts_with("\u2028") || t.starts_with("\u2029")) return 3;
        return 0;
    };
    auto trailing = [](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (isTrimmed(static_cast<unsigned char>(t.back()))) return 1;
        if (t.ends_with("\u3000")) return 3;
        if (t.ends_with("\u00a0")) return 2;
        if (t.ends_with("\u2028") || t.ends_with("\u2029")) return 3;
        return 0;
    };
    while (std::size_t n = leading(s)) s.remove_prefix(n);
    while (std::size_t n = trailing(s)) s.remove_suffix(n);
    return s;
}

std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A rest that trims to nothing becomes none rather than an empty string, so a caller can test rest
// alone.
SquishNoteLines make(std::string_view head, std::string_view rest) {
    SquishNoteLines lines{std::string(head), std::nullopt};
    const std::string_view r = trim(rest);
    if (!r.empty()) lines.rest = std::string(r);
    return lines;
}

}  // namespace

SquishNoteLines SquishAwayNoteText::split(std::string_view text) {
    // Trimming first keeps a trailing line break from counting as a separator: "Hi\n" gives the
    // head "Hi" and no rest.
    const std::string_view t = trim(text);
    constexpr std::string_view kFullStop = "。";
    if (const auto at = t.find(kFullStop); at != std::string_view::npos) {
        // The full stop stays with the head, and the search steps over all its bytes.
        return make(t.substr(0, at + kFullStop.size()), t.substr(at + kFullStop.size()));
    }
    if (const auto at = t.find_first_of("\n\r"); at != std::string_view::npos) {
        std::size_t after = at + 1;
        if (t[at] == '\r' && after < t.size() && t[after] == '\n') ++after;
        return make(trimSpacesAndTabs(t.substr(0, at)), t.substr(after));
    }
    // The space is required, so "3.5" is not cut. For "Hi. Bye" at is 2: the head is "Hi." and the
    // rest "Bye".
    if (const auto at = t.find(". "); at != std::string_view::npos) {
        return make(t.substr(0, at + 1), t.substr(at + 2));
    }
    return {std::string(t), std::nullopt};
}

std::string PlaceMarkText::sentence(std::string_view place, std::string_view petName,
                                    std::string (*localized)(std::string_view key)) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPlaces{{
        {"在家", " 在家"},
        {"手腕", " 在手腕上"},
        {"电脑", " 在电脑那边"},
        {"串门", " 去串门了"},
    }};
    for (const auto& [key, tail] : kPlaces) {
        // The place may arrive as the key or as its shown label; without localized only the key
        // matches. Anything else falls to the dotted form below.
        if (place == key || (localized && place == localized(key))) return std::string(petName) + std::string(tail);
    }
    return std::string(petName) + " · " + std::string(place);
}

}  // namespace nappaw
