#pragma once
// The symbol names the windows use (the other platform's symbol names, kept as the code's
// vocabulary) and what draws each one here: an SVG of the bootstrap-icons set, copied into
// the bundle's "Symbols" folder at build time and tinted when drawn, or a drawing of our own.
#include <optional>
#include <span>
#include <string_view>

namespace nappaw {

// Marks we draw ourselves as paths.
enum class PaperOwnGlyph { pawPrint, fish };

struct PaperSymbolEntry {
    std::string_view name;                 // the symbol name callers pass
    std::string_view iconFile;             // bootstrap-icons file name without ".svg"; empty for own drawings
    std::optional<PaperOwnGlyph> ownGlyph;  // set for own drawings
    friend constexpr bool operator==(const PaperSymbolEntry&, const PaperSymbolEntry&) = default;
};

// Where the SVGs sit inside the bundle.
inline constexpr std::string_view kPaperSymbolFolder = "Symbols";

// Every symbol name in use, one entry each.
std::span<const PaperSymbolEntry> paperSymbolTable();
// The entry of a name; none for a name nobody registered (the caller draws nothing).
std::optional<PaperSymbolEntry> paperSymbol(std::string_view name);

}  // namespace nappaw
