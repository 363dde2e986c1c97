/*
 * Runs a guided stretch set from ready through active to completed and chooses the clip frame to
 * show. begin() resets the set, start() needs the ready phase and an open session, and countRep()
 * advances through the routine until complete() records the result. While active, a ticker
 * switches between leading with a demonstration and following the head, passes the angles through
 * the mapper to a frame index and shows the best cached frame. Clip changes go through
 * resetFollowClip, which may decode a frame on the spot; ticks only use what is cached.
 */
#include "stretch/MacStretchSession.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/Text.hpp"
#include "platform/ScreenReaderSetting.hpp"
#include "stretch/MacHeadMotion.hpp"

namespace nappaw {

namespace {

// The upper bound is applied last, so it wins if the bounds ever cross.
double clampTo(double x, double lo, double hi) { return std::min(hi, std::max(x, lo)); }

// Eases in and out, with zero slope at both ends: 0.25 gives about 0.16, 0.5 gives 0.5.
double smoothstep(double x) {
    const double t = clampTo(x, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The demonstration cycle: out to the pose, hold, back, rest.
constexpr double kDemoCycleSeconds = 3.6;
// Times within one cycle. They must rise and stay below the cycle length, because demoAngle tests
// them in this order and divides by the gap between hold and back.
constexpr double kDemoOutEnd = 0.9;
constexpr double kDemoHoldEnd = 1.8;
constexpr double kDemoBackEnd = 2.6;

std::string openingLine() {
    return localized("垫子铺好了。我做一个，你做一个。", "一起拉伸准备态：宠物开场台词");
}
std::string firstMoveLine() {
    return localized("先低头看爪子，手腕往下压一下。", "小窝拉伸第 1 动台词（不含铺垫子开场）");
}
std::string completionLine() {
    return localized("8 个，做完了。肩膀松了没？", "一起拉伸完成态：做完 8 个后的宠物台词");
}
std::string headphonesOffLine() {
    return localized("耳机摘了？那你看着我，跟我做。", "一起拉伸进行中：中途摘下耳机切换为带着做时的台词");
}

}  // namespace

// The first mapper only fills the member until resetFollowClip replaces it. The clocks start at
// the present uptime, so no step is measured from zero.
MacStretchSession::MacStretchSession(RunLoop& loop, std::unique_ptr<MacHeadMotion> head,
                                     const ResourceFolder& bundle, FollowFrameDecoder& decoder,
                                     const ScreenReaderSetting& screenReader, Recorders recorders)
    : loop_(loop),
      screenReader_(screenReader),
      recorders_(std::move(recorders)),
      routine_(AirPodsStretchMove::routine()),
      head_(std::move(head)),
      frames_(bundle, decoder),
      mapper_(HeadFollowClipSpec::yaw(FollowClipMeta::ClipSet::phone, 30)),
      moveStartedAt_(loop.uptimeSeconds()),
      lastTick_(loop.uptimeSeconds()) {}

MacStretchSession::~MacStretchSession() = default;

FollowClipMeta::ClipSet MacStretchSession::clipSetFor(Follow follow) {
    switch (follow) {
        case Follow::buds: return FollowClipMeta::ClipSet::buds;
        case Follow::lead: return FollowClipMeta::ClipSet::phone;
    }
    return FollowClipMeta::ClipSet::phone;
}

// The move for the next repetition, or nothing outside the active phase, which is what makes tick
// and advanceMove do nothing there. A routine shorter than the goal repeats its last move: with 3
// moves, repetition count 5 still picks position 2.
std::optional<AirPodsStretchMove> MacStretchSession::currentMove() const {
    if (*phase_ != Phase::active || *reps_ >= goalReps || routine_.empty()) return std::nullopt;
    const auto position = std::min(static_cast<std::size_t>(std::max(*reps_, 0)), routine_.size() - 1);
    return routine_[position];
}

std::optional<std::string> MacStretchSession::hintText() const {
    switch (*phase_) {
        case Phase::ready:
            if (*headphonesLive_) return std::nullopt;
            return localized("没戴耳机就看着 ta 做", "一起拉伸准备态：未戴耳机时的提示");
        case Phase::active: return localized("做完一个点一下", "一起拉伸进行中：操作提示");
        case Phase::completed: return std::nullopt;
    }
    return std::nullopt;
}

// Looks only at the age of the last sample, against the session's own limit; unlike currentAngles
// it needs no neutral pose.
bool MacStretchSession::headSampleFresh() const {
    const auto sampledAt = head_->lastSampleAt();
    return sampledAt && loop_.uptimeSeconds() - *sampledAt < kHeadSampleFreshSeconds;
}

void MacStretchSession::begin() {
    ticker_.cancel();
    phase_.set(Phase::ready);
    reps_.set(0);
    follow_.set(Follow::lead);
    goalFlash_.set(false);
    headFollowUsed_ = false;
    // Cleared here so that the coming set can be recorded; complete() sets it and so records once
    // per begin().
    hasRecordedCompletion_ = false;
    sessionStartedAt_.reset();
    headLostSince_.reset();
    // Decodes the resting frame at once if it is not on show yet, since no ticker runs in the
    // ready phase.
    resetFollowClip(HeadFollowClipSpec::Axis::yaw, FollowClipMeta::ClipSet::phone);
    say(openingLine());
}

// An active poll is kept as it is. complete() and close() cancel it, so a later set needs this
// call again.
void MacStretchSession::startHeadPoll() {
    if (pollTimer_.active()) return;
    pollTimer_ = loop_.scheduleRepeating(kHeadPollSeconds, [this] { pollHeadphones(); });
}

void MacStretchSession::pollHeadphones() { headphonesLive_.set(headSampleFresh()); }

void MacStretchSession::start() {
    if (*phase_ != Phase::ready || !isOpen_) return;
    // Angles in this set are measured from the pose the user holds now, or from the next sample
    // when none is fresh.
    head_->recenter();
    sessionStartedAt_ = loop_.uptimeSeconds();
    // Phase and follow mode must be set before advanceMove: without the active phase there is no
    // current move, and the mode selects the clip set.
    phase_.set(Phase::active);
    follow_.set(headSampleFresh() ? Follow::buds : Follow::lead);
    headLostSince_.reset();
    advanceMove();
    startTicker();
}

void MacStretchSession::advanceMove() {
    const auto move = currentMove();
    if (!move) return;
    // Restarts the demonstration, or the opening swing when following the head, for the new move.
    moveStartedAt_ = loop_.uptimeSeconds();
    resetFollowClip(move->followAxis, clipSetFor(*follow_));
    say(move->id == 0 ? firstMoveLine() : move->catLine);
}

void MacStretchSession::startTicker() {
    if (ticker_.active()) return;
    // Set afresh, so that the first step does not include the time before the ticker ran.
    lastTick_ = loop_.uptimeSeconds();
    ticker_ = loop_.scheduleRepeating(kTickSeconds, [this] { tick(); });
}

void MacStretchSession::countRep() {
    if (*phase_ != Phase::active || *reps_ >= goalReps) return;
    const double now = loop_.uptimeSeconds();
    // Swallows a double tap. A refused tap does not renew lastRepAt_, so the spacing counts from
    // the last repetition that was accepted.
    if (lastRepAt_ && now - *lastRepAt_ < kMinRepIntervalSeconds) return;
    lastRepAt_ = now;
    // One repetition done while following the head is enough to mark the whole set.
    if (*follow_ == Follow::buds) headFollowUsed_ = true;
    // Raised before advanceMove, which picks the next move by this count.
    reps_.set(*reps_ + 1);
    if (*reps_ < goalReps) {
        advanceMove();
    } else {
        complete();
    }
}

// Ends the set: stops the timers and head updates, shows the closing line and flash, and reports
// the result at most once.
void MacStretchSession::complete() {
    ticker_.cancel();
    phase_.set(Phase::completed);
    say(completionLine());
    goalFlash_.set(true);
    flashTask_ = loop_.schedule(kGoalFlashSeconds, [this] { goalFlash_.set(false); });
    pollTimer_.cancel();
    head_->stop();
    // Set by hand, because the poll that would have noticed the missing samples has just been
    // cancelled.
    headphonesLive_.set(false);
    resetFollowClip(HeadFollowClipSpec::Axis::yaw, FollowClipMeta::ClipSet::phone);
    if (hasRecordedCompletion_) return;
    hasRecordedCompletion_ = true;
    // The duration comes from uptime, so a change of the wall clock during the set does not
    // distort it; only the time stamp uses the epoch clock. Without a start time it is 0.
    const double durationSeconds = sessionStartedAt_ ? loop_.uptimeSeconds() - *sessionStartedAt_ : 0.0;
    const std::int64_t at = loop_.epochMillis();
    // Either recorder may be unset. Both receive the same time stamp.
    if (recorders_.recordStretchSet) recorders_.recordStretchSet(goalReps, at);
    if (recorders_.recordStretchTogether)
        recorders_.recordStretchTogether(headFollowUsed_ ? FishFactSource::airpods : FishFactSource::together, goalReps,
                                         at, durationSeconds);
}

// Stops all timers and head updates and drops the clip's frames. Phase, count and the line on show
// stay as they are until begin(); with isOpen_ false, start() is refused.
void MacStretchSession::close() {
    isOpen_ = false;
    ticker_.cancel();
    pollTimer_.cancel();
    head_->stop();
    frames_.reset();
    lineTask_.cancel();
    flashTask_.cancel();
    headphonesLive_.set(false);
}

void MacStretchSession::say(std::string text) {
    line_.set(text);
    // Clears the line after its time. The task keeps its own copy of the text and compares it, so
    // that an older task cannot wipe a newer, different line.
    lineTask_ = loop_.schedule(kLineSeconds, [this, text = std::move(text)] {
        // While a screen reader runs, a line stays until the next one replaces it.
        if (*line_ == text && !*screenReader_.screenReaderEnabled()) line_.set(std::nullopt);
    });
}

// ---------------------------------------------------------------------------------------
// Animation tick and follow clips

HeadFollowClipSpec MacStretchSession::followClipSpec(HeadFollowClipSpec::Axis axis,
                                                     const AirPodsCalibrationProfile& calibration,
                                                     FollowClipMeta::ClipSet clipSet) {
    // Fits the range to the calibrated peaks, slightly reduced and held within fixed bounds. For
    // yaw, a peak of 30 gives 28.5, a peak of 50 gives 47.5 and is cut to 40, and a peak of 10 is
    // raised to 18. The downward pitch limit is passed as a negative angle; the circle takes no
    // calibration.
    switch (axis) {
        case HeadFollowClipSpec::Axis::yaw:
            return HeadFollowClipSpec::yaw(clipSet, clampTo(0.95 * calibration.yawPeakDeg, 18, 40));
        case HeadFollowClipSpec::Axis::pitch:
            return HeadFollowClipSpec::pitch(clipSet, -clampTo(0.9 * calibration.pitchDownPeakDeg, 14, 30),
                                             clampTo(0.9 * calibration.pitchUpPeakDeg, 14, 32));
        case HeadFollowClipSpec::Axis::roll:
            return HeadFollowClipSpec::roll(clipSet, clampTo(0.95 * calibration.rollPeakDeg, 15, 35));
        case HeadFollowClipSpec::Axis::circle: return HeadFollowClipSpec::circle(clipSet);
    }
    return HeadFollowClipSpec::yaw(clipSet, 30);
}

// Angle of the repeating demonstration. With an amplitude of 30 it is 15 at 0.45 s, 30 at 1.2 s,
// 15 again at 2.2 s and 0 at 3 s; 4.05 s falls at 0.45 s of the second cycle.
double MacStretchSession::demoAngle(double elapsedSeconds, double amplitudeDeg) {
    // Written as a negated test so that NaN gives 0 as well as negative times.
    if (!(elapsedSeconds >= 0)) return 0;
    const double u = std::fmod(elapsedSeconds, kDemoCycleSeconds);
    if (u < kDemoOutEnd) return amplitudeDeg * smoothstep(u / kDemoOutEnd);
    if (u < kDemoHoldEnd) return amplitudeDeg;
    if (u < kDemoBackEnd) return amplitudeDeg * (1 - smoothstep((u - kDemoHoldEnd) / (kDemoBackEnd - kDemoHoldEnd)));
    return 0;
}

void MacStretchSession::show(const std::string& prefix, int index, const MacFollowFrames::Lookup& found) {
    if (prefix == currentPrefix_ && index == currentIndex_ && *frame_ == found.image && !found.exact) return;
    currentPrefix_ = prefix;
    currentIndex_ = index;
    currentIsExact_ = found.exact;
    frame_.set(found.image);
}

// Starts a clip anew: a fresh mapper drops the old smoothing, and its starting value picks the
// first frame.
void MacStretchSession::resetFollowClip(HeadFollowClipSpec::Axis axis, FollowClipMeta::ClipSet clipSet) {
    const HeadFollowClipSpec spec = followClipSpec(axis, head_->calibration(), clipSet);
    mapper_ = HeadFollowMapper(spec);
    const int index = spec.frameIndex(mapper_.smoothedFrame);
    const bool wraps = axis == HeadFollowClipSpec::Axis::circle;
    // Comes before the early return, because the frame store must switch to this clip even when
    // the right picture is already on show.
    frames_.prefetch(spec.resourcePrefix, index, spec.frameCount, wraps);
    if (spec.resourcePrefix == currentPrefix_ && index == currentIndex_ && currentIsExact_) return;
    // The one place a frame may be decoded on the main thread: the one it shows now.
    const auto found = frames_.image(spec.resourcePrefix, index, spec.frameCount, wraps, true);
    // Keeps the previous picture rather than showing an empty one.
    if (found.image.empty()) return;
    show(spec.resourcePrefix, index, found);
}

void MacStretchSession::tick() {
    const auto move = currentMove();
    if (!move) return;  // also every phase but active
    const double now = loop_.uptimeSeconds();
    // Limited so that a stalled run loop does not hand the mapper one huge step.
    const double dt = clampTo(now - lastTick_, 0, kMaxTickStepSeconds);
    lastTick_ = now;

    // Read once, so that the choice of mode and the angles used below rest on the same sample.
    const auto angles = head_->currentAngles();
    switch (*follow_) {
        case Follow::lead:
            if (angles) {
                // Following begins with the first usable angles, while going back to leading waits
                // for kHeadLostSeconds, so short dropouts do not make the clip flip to and fro.
                follow_.set(Follow::buds);
                moveStartedAt_ = now;
                resetFollowClip(move->followAxis, FollowClipMeta::ClipSet::buds);
            }
            break;
        case Follow::buds:
            if (angles) {
                headLostSince_.reset();
            } else {
                if (!headLostSince_) headLostSince_ = now;
                if (now - *headLostSince_ >= kHeadLostSeconds) {
                    follow_.set(Follow::lead);
                    headLostSince_.reset();
                    moveStartedAt_ = now;
                    resetFollowClip(move->followAxis, FollowClipMeta::ClipSet::phone);
                    say(headphonesOffLine());
                }
            }
            break;
    }

    // Taken after the switch above, which may have reset moveStartedAt_; a change of mode thus
    // starts its motion from zero.
    const double elapsed = now - moveStartedAt_;
    const double amplitude = move->demoScreenAngleDeg;
    const auto axis = move->followAxis;
    // These stay 0 when following the head without angles after the swing, so the mapper gets a
    // centred pose until samples return or the loss is declared.
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    std::optional<double> driven;
    if (*follow_ == Follow::lead) {
        driven = demoAngle(elapsed, amplitude);
    } else if (elapsed < kBudsSwingSeconds) {
        // Half a sine wave shows the move once before the head takes over: with an amplitude of 20
        // it reaches about 14 after a quarter, 20 at the middle and 0 at the end.
        driven = amplitude * std::sin(std::numbers::pi * clampTo(elapsed / kBudsSwingSeconds, 0, 1));
    } else if (angles) {
        yaw = angles->yawDeg;
        pitch = angles->pitchDeg;
        roll = angles->rollDeg;
    }
    if (driven) {
        const double d = *driven;
        switch (axis) {
            case HeadFollowClipSpec::Axis::yaw: yaw = d; break;
            case HeadFollowClipSpec::Axis::pitch: pitch = d; break;
            case HeadFollowClipSpec::Axis::roll: roll = d; break;
            case HeadFollowClipSpec::Axis::circle:
                // Here the driven value is an angle along the circle, not a tilt: 0 gives yaw 0
                // and pitch 20, 90 gives yaw 25 and pitch 0.
                yaw = 25 * std::sin(d * std::numbers::pi / 180);
                pitch = 20 * std::cos(d * std::numbers::pi / 180);
                break;
        }
    }

    const HeadFollowClipSpec spec = followClipSpec(axis, head_->calibration(), clipSetFor(*follow_));
    mapper_.setClip(spec);
    const int index = mapper_.update(yaw, pitch, roll, dt);
    if (spec.resourcePrefix == currentPrefix_ && index == currentIndex_ && currentIsExact_) return;

    const bool wraps = axis == HeadFollowClipSpec::Axis::circle;
    frames_.prefetch(spec.resourcePrefix, index, spec.frameCount, wraps);
    // Never decodes here: the exact frame when cached, else a near one, else no change.
    MacFollowFrames::Lookup found;
    // The cache is keyed by index alone; the prefetch just above made sure that it belongs to this
    // clip.
    if (auto cached = frames_.cache().find(index); cached != frames_.cache().end()) {
        found = {cached->second, true};
    } else {
        found = frames_.nearestCached(index, spec.frameCount, wraps);
    }
    if (found.image.empty()) return;
    show(spec.resourcePrefix, index, found);
}

}  // namespace nappaw
