#pragma once
// What the skin pick needs of the home-screen widgets' data: show the newly picked skin at
// once. The widget snapshot behind it belongs to the wellness reminders; until it exists
// the app passes an implementation that does nothing.
#include <cstdint>
#include <string_view>

namespace nappaw {

class WidgetReloader {
public:
    virtual ~WidgetReloader() = default;
    // Rebuilds the widget state with the pet's current place and this (resolved) skin id,
    // at the given wall-clock moment. Failures stay inside; the pick does not see them.
    virtual void showPickedSkin(std::string_view resolvedSkinID, std::int64_t nowEpochMillis) = 0;
};

class NoWidgetReloader final : public WidgetReloader {
public:
    void showPickedSkin(std::string_view, std::int64_t) override {}
};

}  // namespace nappaw
