/*
 * Keeps the preference in a Published value that set() changes and preference() hands out by
 * reference, so holders of that reference see later changes.
 */
#pragma once
// The desktop's colour-scheme preference, switched by the test.
#include "platform/ColorScheme.hpp"

namespace nappaw {

class FakeColorScheme final : public ColorScheme {
public:
    explicit FakeColorScheme(ColorSchemePreference initial = ColorSchemePreference::noPreference,
                             bool available = true)
        : available_(available), value_(initial) {}
    bool available() const override { return available_; }
    const Published<ColorSchemePreference>& preference() const override { return value_; }
    void set(ColorSchemePreference preference) { value_.set(preference); }

private:
    // Fixed at construction; set() changes the value even when this is false.
    bool available_;
    Published<ColorSchemePreference> value_;
};

}  // namespace nappaw
