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
    paperSymbolsIcon("chevron.left", "chevron-left"),
    paperSymbolsIcon("chevron.down", "chevron-down"),
    paperSymbolsIcon("chevron.up.chevron.down", "chevron-expand"),
    paperSymbolsIcon("drop.fill", "droplet-fill"),
    paperSymbolsIcon("figure.stand", "person-fill"),
    // The set has no stretching figure: the open-armed one is the nearest.
    paperSymbolsIcon("figure.flexibility", "universal-access"),
    paperSymbolsIcon("shippingbox", "box-seam"),
    paperSymbolsIcon("shippingbox.fill", "box-seam-fill"),
    paperSymbolsIcon("minus.circle", "dash-circle"),
    paperSymbolsIcon("lock.fill", "lock-fill"),
    paperSymbolsIcon("questionmark.circle.fill", "question-circle-fill"),
    paperSymbolsIcon("wand.and.stars", "magic"),
    // The set has no bed, stacked shelf or sofa: the nearest household pictures.
    paperSymbolsIcon("bed.double.fill", "house-heart-fill"),
    paperSymbolsIcon("square.stack.3d.up.fill", "layers-fill"),
    paperSymbolsIcon("sofa.fill", "lamp-fill"),
    paperSymbolsIcon("qrcode", "qr-code"),
    paperSymbolsIcon("wifi", "wifi"),
    // The set's batteries are empty, half or full: half is the nearest to three quarters.
    paperSymbolsIcon("battery.75", "battery-half"),
    paperSymbolsIcon("arrow.down.circle", "arrow-down-circle"),
    paperSymbolsIcon("questionmark.circle", "question-circle"),
    paperSymbolsIcon("square.and.arrow.up", "box-arrow-up"),
    paperSymbolsIcon("chart.bar", "bar-chart"),
    paperSymbolsIcon("info.circle", "info-circle"),
    paperSymbolsIcon("globe", "globe"),
    paperSymbolsIcon("tag", "tag"),
    paperSymbolsIcon("power", "power"),
    paperSymbolsIcon("eye", "eye"),
    paperSymbolsIcon("eye.slash", "eye-slash"),
    paperSymbolsIcon("hand.tap", "hand-index"),
    // The wand's modifier key: a keyboard, as this desktop's keys have no one glyph.
    paperSymbolsIcon("command", "keyboard"),
    paperSymbolsIcon("dock.rectangle", "window-dock"),
    paperSymbolsIcon("rectangle.inset.filled", "window-fullscreen"),
    paperSymbolsIcon("rectangle.slash", "window-x"),
    paperSymbolsIcon("figure.cooldown", "universal-access"),
    paperSymbolsIcon("macwindow.on.rectangle", "window-stack"),
    paperSymbolsIcon("rectangle.stack", "stack"),
    paperSymbolsIcon("folder", "folder"),
    paperSymbolsIcon("hourglass", "hourglass-split"),
    paperSymbolsIcon("speaker.wave.2", "volume-up"),
    paperSymbolsIcon("hand.raised", "hand-index-thumb"),
    paperSymbolsIcon("display", "display"),
    paperSymbolsIcon("applewatch", "smartwatch"),
    paperSymbolsIcon("link", "link-45deg"),
    paperSymbolsIcon("trash", "trash"),
    paperSymbolsIcon("wand.and.rays", "stars"),
    paperSymbolsIcon("hand.pinch", "hand-index"),
    paperSymbolsIcon("arrow.left.and.right", "arrow-left-right"),
    paperSymbolsIcon("keyboard", "keyboard"),
    paperSymbolsIcon("bell", "bell"),
    PaperSymbolEntry{"pawprint.fill", {}, PaperOwnGlyph::pawPrint},
    // The set has no paw and no fish: our own marks (the outlined paw is drawn filled).
    PaperSymbolEntry{"pawprint", {}, PaperOwnGlyph::pawPrint},
    PaperSymbolEntry{"fish", {}, PaperOwnGlyph::fish},
};

}  // namespace

std::span<const PaperSymbolEntry> paperSymbolTable() { return kPaperSymbolEntries; }

std::optional<PaperSymbolEntry> paperSymbol(std::string_view name) {
    const auto it = std::ranges::find(kPaperSymbolEntries, name, &PaperSymbolEntry::name);
    if (it == kPaperSymbolEntries.end()) return std::nullopt;
    return *it;
}

}  // namespace nappaw
