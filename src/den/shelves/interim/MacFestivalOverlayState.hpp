#pragma once
// The shared festival overlay state the event cards observe. The festivals bring the
// overlay itself; until then it only says when it changes (it never does).
#include <cstdint>

#include "base/Published.hpp"

namespace nappaw {

class MacFestivalOverlayState {
public:
    MacFestivalOverlayState() = default;
    MacFestivalOverlayState(const MacFestivalOverlayState&) = delete;
    MacFestivalOverlayState& operator=(const MacFestivalOverlayState&) = delete;

    const Published<std::uint64_t>& willChange() const { return willChange_; }

private:
    Published<std::uint64_t> willChange_{0};
};

}  // namespace nappaw
