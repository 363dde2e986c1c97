#include "paper/PaperSymbols.hpp"

#include <algorithm>
#include <array>

namespace nappaw {

namespace {

constexpr PaperSymbolEntry paperSymbolsIcon(std::string_view name, std::string_view file) {
    return {name, file, std::nullopt};
}

constexpr std::array kPaperSymbolEntries{
    paperSymbolsIcon("xmark", "x-lg"),
    paperSymbolsIcon("plus", "plus-lg"),
    paperSymbolsIcon("minus", "dash-lg"),
    paperSymbolsIcon("checkmark", "check-lg"),
    paperSymbolsIcon("chevron.right", "chevron-right"),
    paperSymbolsIcon("chevron.down", "chevron-down"),
    paperSymbolsIcon("chevron.up.chevron.down", "chevron-expand"),
    PaperSymbolEntry{"pawprint.fill", {}, PaperOwnGlyph::pawPrint},
};

}  // namespace

std::span<const PaperSymbolEntry> paperSymbolTable() { return kPaperSymbolEntries; }

std::optional<PaperSymbolEntry> paperSymbol(std::string_view name) {
    const auto it = std::ranges::find(kPaperSymbolEntries, name, &PaperSymbolEntry::name);
    if (it == kPaperSymbolEntries.end()) return std::nullopt;
    return *it;
}

}  // namespace nappaw
