#pragma once
// The desktop's service that redraws home-screen widgets from the data we leave in the
// app-group suite. Linux desktops have no such widgets, so the real backend is
// UnavailableWidgetTimelineCenter; the reload rules above it run all the same.
#include <string_view>

namespace nappaw {

class WidgetTimelineCenter {
public:
    virtual ~WidgetTimelineCenter() = default;
    // False when nothing on this desktop shows the widgets.
    virtual bool available() const = 0;
    // Asks for the timelines of one widget kind to be rebuilt. Nothing comes back; a
    // request the service ignores is not retried.
    virtual void reloadTimelines(std::string_view kind) = 0;
};

// No home-screen widgets here: says so and does nothing.
class UnavailableWidgetTimelineCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return false; }
    void reloadTimelines(std::string_view) override {}
};

}  // namespace nappaw
