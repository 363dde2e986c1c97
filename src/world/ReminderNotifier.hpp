#pragma once
// How the world hands a stand or drink reminder to the desktop's notifications. The app
// attaches the one over the notification server; without one the pet reminds in person. A post runs asynchronously: its completion reports whether the notification was
// shown, so a refused post can still be delivered on the desktop.
#include <cstdint>
#include <expected>
#include <functional>

namespace nappaw {

class PlaygroundWorld;

enum class ReminderPostError : std::uint8_t {
    noServer,  // no notification server on the session bus
    refused,   // the server or the user's settings refused it
};

class ReminderNotifier {
public:
    using Completion = std::function<void(std::expected<void, ReminderPostError>)>;
    virtual ~ReminderNotifier() = default;

    // Whether a reminder goes out as a system notification now, from the world's state.
    virtual bool shouldNotify(const PlaygroundWorld& world) const = 0;
    // Each calls `done` once, on the main run loop.
    virtual void postSedentaryReminder(int minutes, Completion done) = 0;
    virtual void postDrinkReminder(int progressML, int goalML, Completion done) = 0;
};

}  // namespace nappaw
