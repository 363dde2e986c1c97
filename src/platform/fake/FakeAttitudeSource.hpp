#pragma once
// Headphone attitude played by the test: samples delivered by hand or from a script on the
// test's run loop, connection changes, availability and permission as the test sets them.
#include <functional>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/AttitudeSource.hpp"

namespace nappaw {

class FakeAttitudeSource final : public AttitudeSource {
public:
    struct ScriptedSample {
        double atSeconds = 0;  // after play() was called
        AttitudeQuaternion attitude;
    };

    bool isAvailable = true;
    AttitudeAuthorization auth = AttitudeAuthorization::authorized;
    // When false, startUpdates() is taken but no scripted sample arrives (a stalled stream).
    bool deliversSamples = true;
    int startCalls = 0;
    int stopCalls = 0;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    bool available() const override { return isAvailable; }
    AttitudeAuthorization authorization() const override { return auth; }
    bool isActive() const override { return active_; }
    void startUpdates() override;
    void stopUpdates() override;

    // Delivers one sample now, whether or not updates run (as a real stream may after a stop).
    void deliver(const AttitudeQuaternion& attitude);
    void connect();
    void disconnect();
    // The system stopped the updates on its own.
    void dropUpdates() { active_ = false; }

    // Plays samples at their times on the loop; each arrives only while updates run and
    // deliversSamples is set. A new script replaces the old one.
    void play(RunLoop& loop, std::vector<ScriptedSample> script);
    void stopScript() { scriptTimers_.clear(); }
    // A steady stream for play(): one sample every everySeconds from then on, up to
    // forSeconds, each the attitude at its time.
    static std::vector<ScriptedSample> stream(double everySeconds, double forSeconds,
                                              const std::function<AttitudeQuaternion(double atSeconds)>& attitudeAt);

    // A rotation of angleDeg about the axis (ax, ay, az) (normalised here).
    static AttitudeQuaternion aboutAxis(double ax, double ay, double az, double angleDeg);

private:
    Handlers handlers_;
    bool active_ = false;
    std::vector<TimerHandle> scriptTimers_;
};

}  // namespace nappaw
