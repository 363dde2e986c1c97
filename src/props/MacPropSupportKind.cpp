/*
 * Turns a support kind into its text and back; the reverse lookup compares against the forward
 * one, so each spelling lives in one place, and text that differs even in case gives no kind.
 */
#include "props/MacPropSupportKind.hpp"

namespace nappaw {

std::string_view rawValue(MacPropSupportKind kind) {
    switch (kind) {
        case MacPropSupportKind::floor: return "floor";
        case MacPropSupportKind::dock: return "dock";
        case MacPropSupportKind::windowTop: return "windowTop";
        case MacPropSupportKind::propSurface: return "propSurface";
    }
    return "floor";
}

std::optional<MacPropSupportKind> macPropSupportKindFromRawValue(std::string_view text) {
    for (auto kind : {MacPropSupportKind::floor, MacPropSupportKind::dock, MacPropSupportKind::windowTop,
                      MacPropSupportKind::propSurface}) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

}  // namespace nappaw
