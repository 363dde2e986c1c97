#pragma once
// The typing companion's themes: each names the keys clip and the mouse clip it plays.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace nappaw {

struct Diz77TypingManifest;

enum class MacTypingTheme { original, seriousA, seriousB, seriousC };

inline constexpr std::array<MacTypingTheme, 4> kAllMacTypingThemes = {
    MacTypingTheme::original, MacTypingTheme::seriousA, MacTypingTheme::seriousB,
    MacTypingTheme::seriousC};

// "o", "a", "b", "c" (used in marks).
std::string_view rawValue(MacTypingTheme theme);
std::optional<MacTypingTheme> macTypingThemeFromRaw(std::string_view raw);

// "k1", "ka1", "kb1", "kc1"
std::string_view keysClipID(MacTypingTheme theme);
// "k5", "ka5", "kb5", "kc5"
std::string_view mouseClipID(MacTypingTheme theme);

// Themes whose keys and mouse clips are both in the manifest, in case order; [original]
// without a manifest or when none qualifies.
std::vector<MacTypingTheme> availableTypingThemes(const Diz77TypingManifest* manifest);

}  // namespace nappaw
