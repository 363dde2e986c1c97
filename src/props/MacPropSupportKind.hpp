#pragma once
// The surfaces a prop or the pet can stand on.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nappaw {

enum class MacPropSupportKind : std::uint8_t { floor, dock, windowTop, propSurface };

// "floor", "dock", "windowTop", "propSurface".
std::string_view rawValue(MacPropSupportKind kind);
std::optional<MacPropSupportKind> macPropSupportKindFromRawValue(std::string_view text);

}  // namespace nappaw
