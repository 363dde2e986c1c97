#pragma once
// Head angles from motion-sensing headphones: yaw, pitch and roll in degrees relative to a
// neutral pose taken from the samples themselves, with slow yaw drift absorbed and the
// user's calibration applied. Updates are kept alive by a 1 s retry while wanted. All
// times here are uptime seconds of the run loop (freshness and gaps must not jump with
// the wall clock). Main actor.
#include <memory>
#include <optional>

#include "base/RunLoop.hpp"
#include "platform/AttitudeSource.hpp"
#include "stretch/AirPodsCalibrationProfile.hpp"
#include "stretch/HeadQuaternion.hpp"

namespace nappaw {

class Defaults;

class MacHeadMotion {
public:
    struct Angles {
        double yawDeg = 0;
        double pitchDeg = 0;
        double rollDeg = 0;
        friend bool operator==(const Angles&, const Angles&) = default;
    };

    // A sample younger than this means the headphones are live.
    static constexpr double kFreshSampleSeconds = 0.5;
    // After a silence this long the next sample becomes the neutral pose again.
    static constexpr double kLongGapSeconds = 8.0;
    static constexpr double kRetryIntervalSeconds = 1.0;
    // Stalled updates that still count as running are restarted at most this often.
    static constexpr double kRestartSpacingSeconds = 5.0;
    static constexpr double kFirstFilterStepSeconds = 0.02;
    static constexpr double kMaxFilterStepSeconds = 0.25;
    static constexpr double kDriftTimeConstantSeconds = 20.0;
    // Turns this far off the drift estimate are real turns, never absorbed.
    static constexpr double kDriftCaptureLimitDeg = 8.0;

    // Loads the calibration once from the standard defaults. Takes the source's handlers
    // and clears them when destroyed: one reader per source at a time.
    MacHeadMotion(RunLoop& loop, AttitudeSource& source, const Defaults& standardDefaults);
    ~MacHeadMotion();
    MacHeadMotion(const MacHeadMotion&) = delete;
    MacHeadMotion& operator=(const MacHeadMotion&) = delete;

    // Wants updates: starts them (no restart) and the keep-alive timer.
    void start();
    // Stops wanting them: timer and updates stop; the sample, its time and the neutral
    // pose are forgotten (drift, angles and the filter's last step stay).
    void stop();
    // The current pose becomes neutral: at once from a sample younger than 0.5 s, else
    // from the next sample. The drift estimate restarts at 0.
    void recenter();
    // Angles with the calibration's sign options applied, or nothing unless a fresh
    // sample and a neutral pose exist.
    std::optional<Angles> currentAngles() const;

    // Uptime of the last sample; none before the first, after stop() or a disconnect.
    std::optional<double> lastSampleAt() const { return lastSampleAt_; }
    // A sample younger than kFreshSampleSeconds exists.
    bool isLive() const;
    const AirPodsCalibrationProfile& calibration() const { return calibration_; }
    bool wanted() const { return wanted_; }

    // Stored state, for diagnostics and tests.
    const std::optional<HeadQuaternion>& reference() const { return ref_; }
    const std::optional<HeadQuaternion>& latest() const { return latest_; }
    double yawDrift() const { return yawDrift_; }
    double rawYawDeg() const { return yawDeg_; }
    double rawPitchDeg() const { return pitchDeg_; }
    double rawRollDeg() const { return rollDeg_; }

    // The sample step; the source's samples arrive here.
    void handleMotion(const AttitudeQuaternion& attitude);

private:
    void startUpdates(bool restart);
    void retryIfStalled();
    void handleConnect();
    void handleDisconnect();

    RunLoop& loop_;
    AttitudeSource& source_;
    AirPodsCalibrationProfile calibration_;
    std::optional<HeadQuaternion> ref_;
    std::optional<HeadQuaternion> latest_;
    std::optional<double> lastSampleAt_;
    std::optional<double> lastFrameAt_;
    double yawDrift_ = 0;
    double yawDeg_ = 0;
    double pitchDeg_ = 0;
    double rollDeg_ = 0;
    bool wanted_ = false;
    std::optional<double> lastStartAt_;  // none: never started (the distant past)
    TimerHandle retryTimer_;
    // Posted tasks check this before touching the object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nappaw
