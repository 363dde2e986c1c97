/*
 * Maps each theme to a short raw name and to its two clip ids, then uses those ids to find which
 * themes a manifest can play. The kAll array drives both the parsing and the order of the
 * available list.
 */
#include "typing/layers/MacTypingTheme.hpp"

#include "clips/Diz77TypingManifest.hpp"

namespace nappaw {

std::string_view rawValue(MacTypingTheme theme) {
    switch (theme) {
        case MacTypingTheme::original: return "o";
        case MacTypingTheme::seriousA: return "a";
        case MacTypingTheme::seriousB: return "b";
        case MacTypingTheme::seriousC: return "c";
    }
    return "o";
}

// Accepts only the one-letter names, so "a" parses and "seriousA" does not.
std::optional<MacTypingTheme> macTypingThemeFromRaw(std::string_view raw) {
    for (const MacTypingTheme theme : kAllMacTypingThemes) {
        if (rawValue(theme) == raw) return theme;
    }
    return std::nullopt;
}

std::string_view keysClipID(MacTypingTheme theme) {
    switch (theme) {
        case MacTypingTheme::original: return "k1";
        case MacTypingTheme::seriousA: return "ka1";
        case MacTypingTheme::seriousB: return "kb1";
        case MacTypingTheme::seriousC: return "kc1";
    }
    return "k1";
}

std::string_view mouseClipID(MacTypingTheme theme) {
    switch (theme) {
        case MacTypingTheme::original: return "k5";
        case MacTypingTheme::seriousA: return "ka5";
        case MacTypingTheme::seriousB: return "kb5";
        case MacTypingTheme::seriousC: return "kc5";
    }
    return "k5";
}

std::vector<MacTypingTheme> availableTypingThemes(const Diz77TypingManifest* manifest) {
    std::vector<MacTypingTheme> themes;
    if (manifest) {
        for (const MacTypingTheme theme : kAllMacTypingThemes) {
            // A theme with only one of its two clips is left out.
            if (manifest->hasClips(keysClipID(theme), mouseClipID(theme))) themes.push_back(theme);
        }
    }
    // Covers a null manifest as well, so callers can rely on at least one entry.
    if (themes.empty()) themes.push_back(MacTypingTheme::original);
    return themes;
}

}  // namespace nappaw
