#pragma once
// What the skin pick needs of the home-screen widgets' data: show the newly picked skin at
// once. The widget state lives with the wellness reminders, above this library; the app
// passes their implementation (WidgetSnapshotReloader).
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

// For tests of the pick and of views that show no widget data.
class NoWidgetReloader final : public WidgetReloader {
public:
    void showPickedSkin(std::string_view, std::int64_t) override {}
};

}  // namespace nappaw
