#pragma once
// X modifier state bits to the pointer behaviours' modifier flags: Alt (Mod1) is option,
// Super (Mod4) is command, as on the common keymaps.
#include <cstdint>

#include "platform/PointerState.hpp"

namespace nappaw::x11 {

inline std::uint32_t modifierFlags(std::uint32_t xState) {
    constexpr std::uint32_t kXShift = 1u << 0, kXControl = 1u << 2, kXMod1 = 1u << 3, kXMod4 = 1u << 6;
    std::uint32_t flags = 0;
    if (xState & kXShift) flags |= pointer::kShift;
    if (xState & kXControl) flags |= pointer::kControl;
    if (xState & kXMod1) flags |= pointer::kOption;
    if (xState & kXMod4) flags |= pointer::kCommand;
    return flags;
}

}  // namespace nappaw::x11
