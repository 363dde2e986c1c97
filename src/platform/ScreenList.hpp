#pragma once
// The screens of the desktop, with the part of each that windows may use, followed live.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

struct DesktopScreen {
    // Stable while the screen stays connected; none when the desktop names no outputs.
    std::optional<std::uint32_t> displayID;
    std::string name;
    Rect frame;         // desktop coordinates (origin top-left of the whole desktop, y down)
    Rect visibleFrame;  // frame less panels and docks (the work area)
    bool isPrimary = false;
    friend bool operator==(const DesktopScreen&, const DesktopScreen&) = default;
};

class ScreenList {
public:
    virtual ~ScreenList() = default;

    // In the desktop's own order; empty when there is no screen. Changes arrive on the
    // main actor.
    virtual const Published<std::vector<DesktopScreen>>& screens() const = 0;
};

}  // namespace nappaw
