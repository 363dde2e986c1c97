#pragma once
// Whether the desktop prefers dark or light application styles, followed live.
#include <cstdint>

#include "base/Published.hpp"

namespace nappaw {

// The desktop's stated preference. Without one, applications draw light.
enum class ColorSchemePreference : std::uint8_t { noPreference, preferDark, preferLight };

class ColorScheme {
public:
    virtual ~ColorScheme() = default;

    // False when the session has no settings service to ask; the preference then stays
    // noPreference.
    virtual bool available() const = 0;
    // Changes arrive on the main actor.
    virtual const Published<ColorSchemePreference>& preference() const = 0;

    bool prefersDark() const { return preference().value() == ColorSchemePreference::preferDark; }
};

}  // namespace nappaw
