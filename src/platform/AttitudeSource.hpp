#pragma once
// Attitude of motion-sensing headphones: a stream of unit quaternions in the headphones'
// own reference frame, plus whether the machine offers such a stream at all and whether
// the user allows it. A machine without a source says so through available(); the head
// motion reader then simply reports no angles.
#include <cstdint>
#include <functional>

namespace nappaw {

// One attitude sample as the device reports it (not necessarily normalised).
struct AttitudeQuaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;
    friend bool operator==(const AttitudeQuaternion&, const AttitudeQuaternion&) = default;
};

// The user's permission for motion data (restricted and denied count alike).
enum class AttitudeAuthorization : std::uint8_t { notDetermined, authorized, deniedOrRestricted };

class AttitudeSource {
public:
    // Every call arrives on the main actor. An empty member hears nothing.
    struct Handlers {
        std::function<void(const AttitudeQuaternion&)> onSample;
        std::function<void()> onConnect;     // headphones with a motion sensor came on
        std::function<void()> onDisconnect;  // they went away; samples stop
    };

    virtual ~AttitudeSource() = default;

    // Replaces the handlers. Main actor; the owner clears them before it goes.
    virtual void setHandlers(Handlers handlers) = 0;

    // False when this machine has no way to read head attitude.
    virtual bool available() const = 0;
    virtual AttitudeAuthorization authorization() const = 0;
    // True while updates run (between startUpdates and stopUpdates, unless the system
    // stopped them).
    virtual bool isActive() const = 0;
    // Starts delivering samples to onSample. Does nothing when unavailable.
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
};

}  // namespace nappaw
