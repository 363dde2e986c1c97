#pragma once
// What screen readers are told of the playground's drawn things. The root view paints the
// pet, its furniture and the paper pieces itself, so it describes them as elements (role,
// name, description, where, what a press does) and exposes them as accessible children of
// its own widget: AT-SPI sees the pet, the tree, the slip or the note and the tree card with
// its controls, under the names the views give them.
#include <QAccessible>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

#include "desktop/view/PlaygroundPaperOverlay.hpp"

namespace nappaw {

class PlaygroundRootView;

struct PlaygroundAccessibleElement {
    // Stable while the thing shows: "pet", "tree", "slip", "slip/close", "note", "card",
    // "card/place", "card/status", "card/main", "card/swap".
    std::string key{};
    QAccessible::Role role = QAccessible::Graphic;
    QString name{};
    QString description{};
    QRectF rect{};  // playground points
    bool enabled = true;
    // What pressing it does; none: it is not pressable.
    PlaygroundPaperOverlay::Control press = PlaygroundPaperOverlay::Control::none;
    std::vector<PlaygroundAccessibleElement> children{};
};

// The root view's accessible interface (children: its elements); installed once per process.
void installPlaygroundAccessibility();
// What a screen reader is to be told between two descriptions of the playground: the things
// gone, then those new or renamed (each in key order), then a reorder of the view's children
// (key empty) when any came or went. Moves and other changes of place tell nothing.
struct PlaygroundAccessibilityChange {
    std::string key;
    QAccessible::Event event = QAccessible::NameChanged;
    friend bool operator==(const PlaygroundAccessibilityChange&, const PlaygroundAccessibilityChange&) = default;
};
std::vector<PlaygroundAccessibilityChange> playgroundAccessibilityChanges(
    const std::vector<PlaygroundAccessibleElement>& before, const std::vector<PlaygroundAccessibleElement>& now);

// Tells assistive technology what changed between two descriptions of the playground.
void announcePlaygroundAccessibility(PlaygroundRootView& view, const std::vector<PlaygroundAccessibleElement>& before,
                                     const std::vector<PlaygroundAccessibleElement>& now);

}  // namespace nappaw
