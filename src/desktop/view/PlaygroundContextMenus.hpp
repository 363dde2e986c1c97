#pragma once
// The short menus of a secondary click on the playground: the pet's quick commands and a
// placed prop's two entries. Built anew each time one opens, so a conditional entry shows
// the state of that moment; an entry only forwards to the world or a neighbour.
#include <QPoint>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace nappaw {

class PlaygroundViewNeighbours;
class PlaygroundWorld;
struct MacPropPlacement;

struct PlaygroundMenuEntry {
    // A divider has no text and no action.
    QString text;
    std::function<void()> action;
    bool isDivider() const { return !action; }
};

namespace PlaygroundContextMenus {

// Manual wand this long from the pet's menu.
inline constexpr double kManualWandSeconds = 10;

// Empty in a bench world.
std::vector<PlaygroundMenuEntry> petEntries(PlaygroundWorld& world, PlaygroundViewNeighbours& neighbours);
std::vector<PlaygroundMenuEntry> propEntries(const PlaygroundWorld& world, PlaygroundViewNeighbours& neighbours,
                                             const MacPropPlacement& placement);

// The entries as a menu (deleted when it closes); none for no entries.
QMenu* makeMenu(const std::vector<PlaygroundMenuEntry>& entries, QWidget* parent);
// The entries' texts with "|" for a divider, for the log.
std::string describe(const std::vector<PlaygroundMenuEntry>& entries);

}  // namespace PlaygroundContextMenus

}  // namespace nappaw
