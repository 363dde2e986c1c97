/*
 * Turns headphone attitude samples into yaw, pitch and roll against a neutral pose. Each sample
 * goes through handleMotion, which normalises it, takes it as neutral when there is none, measures
 * the rotation and removes slow yaw drift; currentAngles later reads the stored angles and applies
 * the sign options. The keep-alive timer, connect events and start() all go through startUpdates,
 * which touches the source only while updates are wanted, available and not denied.
 */
#include "stretch/MacHeadMotion.hpp"

#include <algorithm>
#include <cmath>

#include "base/Defaults.hpp"

namespace nappaw {

MacHeadMotion::MacHeadMotion(RunLoop& loop, AttitudeSource& source, const Defaults& standardDefaults)
    : loop_(loop), source_(source), calibration_(AirPodsCalibrationProfile::load(standardDefaults)) {
    // Connection changes may be reported from inside the source's own work; they are
    // handled as tasks of their own on the main actor, and only while this object lives.
    std::weak_ptr<bool> alive = alive_;
    source_.setHandlers({
        .onSample = [this](const AttitudeQuaternion& attitude) { handleMotion(attitude); },
        .onConnect =
            [this, alive] {
                loop_.post([this, alive] {
                    if (alive.lock()) handleConnect();
                });
            },
        .onDisconnect =
            [this, alive] {
                loop_.post([this, alive] {
                    if (alive.lock()) handleDisconnect();
                });
            },
    });
}

MacHeadMotion::~MacHeadMotion() {
    // Released first, so that connection tasks already posted find it gone. The sample handler
    // holds a bare this and has to be removed from the source as well.
    alive_.reset();
    retryTimer_.cancel();
    source_.setHandlers({});
}

void MacHeadMotion::start() {
    wanted_ = true;
    startUpdates(false);
    if (!retryTimer_.active()) {
        retryTimer_ = loop_.scheduleRepeating(kRetryIntervalSeconds, [this] { retryIfStalled(); });
    }
}

void MacHeadMotion::stop() {
    wanted_ = false;
    retryTimer_.cancel();
    if (source_.isActive()) source_.stopUpdates();
    lastSampleAt_.reset();
    latest_.reset();
    ref_.reset();
}

void MacHeadMotion::recenter() {
    if (latest_ && isLive()) ref_ = latest_;
    else ref_.reset();
    yawDrift_ = 0;
}

bool MacHeadMotion::isLive() const {
    return lastSampleAt_ && loop_.uptimeSeconds() - *lastSampleAt_ < kFreshSampleSeconds;
}

std::optional<MacHeadMotion::Angles> MacHeadMotion::currentAngles() const {
    if (!isLive() || !ref_) return std::nullopt;
    const bool mirrored = calibration_.mirroredFollow;
    // Mirroring flips yaw and roll together, pitch has its own option. A stored yaw of 10 and roll
    // of 5 read as 10 and -5, or as -10 and 5 when mirrored.
    return Angles{
        .yawDeg = mirrored ? -yawDeg_ : yawDeg_,
        .pitchDeg = calibration_.pitchFlippedFollow ? -pitchDeg_ : pitchDeg_,
        .rollDeg = mirrored ? rollDeg_ : -rollDeg_,
    };
}

void MacHeadMotion::startUpdates(bool restart) {
    if (!wanted_) return;
    if (!source_.available()) return;
    if (source_.authorization() == AttitudeAuthorization::deniedOrRestricted) return;
    if (source_.isActive()) {
        if (!restart) return;
        source_.stopUpdates();
    }
    // Stamped only when a start really happens, so attempts turned away above do not delay the
    // next restart.
    lastStartAt_ = loop_.uptimeSeconds();
    source_.startUpdates();
}

void MacHeadMotion::retryIfStalled() {
    if (!wanted_) return;
    if (isLive()) return;
    // Between spaced restarts the retry may still start a source that has become inactive, but
    // leaves an active one alone.
    const bool spaced = !lastStartAt_ || loop_.uptimeSeconds() - *lastStartAt_ >= kRestartSpacingSeconds;
    startUpdates(spaced);
}

void MacHeadMotion::handleConnect() { startUpdates(true); }

// Ends liveness at once. The neutral pose stays, and with no sample time the next sample does not
// count as coming after a long gap.
void MacHeadMotion::handleDisconnect() { lastSampleAt_.reset(); }

void MacHeadMotion::handleMotion(const AttitudeQuaternion& attitude) {
    const double now = loop_.uptimeSeconds();
    const HeadQuaternion q = HeadQuaternion{attitude.x, attitude.y, attitude.z, attitude.w}.normalizedOrIdentity();
    // Must be worked out before lastSampleAt_ is overwritten below.
    const bool longGap = lastSampleAt_ && now - *lastSampleAt_ >= kLongGapSeconds;
    latest_ = q;
    lastSampleAt_ = now;
    if (!ref_ || longGap) {
        ref_ = q;
        yawDrift_ = 0;
    }

    double dt = kFirstFilterStepSeconds;
    // The upper limit keeps a pause from acting as one big filter step: 3 s of silence counts as
    // 0.25 s.
    if (lastFrameAt_) dt = std::clamp(now - *lastFrameAt_, 0.0, kMaxFilterStepSeconds);
    lastFrameAt_ = now;

    const auto rotation = q.axisAngleDegrees(*ref_);
    const auto [rawYaw, rawPitch, rawRoll] = calibration_.headAngles(rotation);

    const double offDrift = rawYaw - yawDrift_;
    if (std::fabs(offDrift) < kDriftCaptureLimitDeg && dt > 0) {
        // Exponential approach to the raw yaw: at 0.02 s per sample about 0.1 % of the offset is
        // absorbed, so a held offset of 6 degrees shrinks to about 2.2 after 20 s.
        yawDrift_ += (1.0 - std::exp(-dt / kDriftTimeConstantSeconds)) * offDrift;
    }
    yawDeg_ = rawYaw - yawDrift_;
    pitchDeg_ = rawPitch;
    rollDeg_ = rawRoll;
}

}  // namespace nappaw
