#pragma once
// The tray label's values taken from the menu state.
#include "menubar/MacMenuModel.hpp"
#include "menubar/icon/MacMenuBarExtra.hpp"

namespace nappaw {

inline MenuBarLabel menuBarLabel(const MacMenuModel::Snapshot& snapshot) {
    return {snapshot.title, snapshot.isOnMac, snapshot.hasUpdateBadge};
}

}  // namespace nappaw
