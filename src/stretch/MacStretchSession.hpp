#pragma once
// The model behind the stretch window: one guided set of eight repetitions. The pet lays
// its mat, shows each move of the routine and waits for the user to tap after each
// repetition; its picture is a frame of a follow clip that follows the user's head
// (headphone motion, `buds`) or demonstrates the move (`lead`). One session per process,
// reused for every opening of the window. Main actor only.
//
// Time: guards, timers and freshness run on uptime; the recorded completion time is the
// wall clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "fish/wire/FishWire.hpp"
#include "platform/LayerImage.hpp"
#include "stretch/AirPodsCalibrationProfile.hpp"
#include "stretch/AirPodsStretchMove.hpp"
#include "stretch/FollowClipMeta.hpp"
#include "stretch/HeadFollowMapper.hpp"
#include "stretch/MacFollowFrames.hpp"

namespace nappaw {

class FollowFrameDecoder;
class MacHeadMotion;
class ResourceFolder;
class ScreenReaderSetting;

class MacStretchSession {
public:
    enum class Phase { ready, active, completed };
    enum class Follow { buds, lead };

    // What a finished set is recorded into; each returns at once. Wired by the app to the
    // presence store and the fish store.
    struct Recorders {
        // The repetition count and the completion time (wall clock, epoch milliseconds).
        std::function<void(int reps, std::int64_t atEpochMillis)> recordStretchSet;
        // `airpods` when a repetition was counted following the head, else `together`.
        std::function<void(FishFactSource source, int reps, std::int64_t atEpochMillis,
                           double durationSeconds)>
            recordStretchTogether;
    };

    static constexpr int goalReps = 8;
    // A tap closer than this to the last counted one is dropped.
    static constexpr double kMinRepIntervalSeconds = 0.35;
    // A head sample younger than this means the headphones are live.
    static constexpr double kHeadSampleFreshSeconds = 0.5;
    // Head angles missing this long in `buds` hand the set over to `lead`.
    static constexpr double kHeadLostSeconds = 1.5;
    static constexpr double kLineSeconds = 4.0;
    static constexpr double kGoalFlashSeconds = 0.6;
    static constexpr double kTickSeconds = 1.0 / 60.0;
    static constexpr double kHeadPollSeconds = 0.25;
    // The longest step one tick gives the mapper, however long the stall before it.
    static constexpr double kMaxTickStepSeconds = 0.1;
    // In `buds`, each move opens with one swing out to its angle and back over this long.
    static constexpr double kBudsSwingSeconds = 1.35;

    MacStretchSession(RunLoop& loop, std::unique_ptr<MacHeadMotion> head, const ResourceFolder& bundle,
                      FollowFrameDecoder& decoder, const ScreenReaderSetting& screenReader,
                      Recorders recorders);
    ~MacStretchSession();
    MacStretchSession(const MacStretchSession&) = delete;
    MacStretchSession& operator=(const MacStretchSession&) = delete;

    // Published state for the window and the view.
    const Published<Phase>& phase() const { return phase_; }
    const Published<int>& reps() const { return reps_; }
    const Published<Follow>& follow() const { return follow_; }
    const Published<std::optional<std::string>>& line() const { return line_; }
    // The follow-clip frame on show; the empty image before the first one.
    const Published<LayerImage>& frame() const { return frame_; }
    const Published<bool>& goalFlash() const { return goalFlash_; }
    const Published<bool>& headphonesLive() const { return headphonesLive_; }

    const std::vector<AirPodsStretchMove>& routine() const { return routine_; }
    // The move of the current repetition while a set is active.
    std::optional<AirPodsStretchMove> currentMove() const;
    // The hint under the picture: how to go on, or none.
    std::optional<std::string> hintText() const;

    // The window shows the session (set true before begin(), false by close()).
    bool isOpen() const { return isOpen_; }
    void setOpen(bool open) { isOpen_ = open; }

    // Prepares a new set: every opening of the window and "again".
    void begin();
    // Starts watching whether headphone motion is live.
    void startHeadPoll();
    // The start button in the ready phase.
    void start();
    // The user's tap after one repetition.
    void countRep();
    // The window closes.
    void close();

    // One animation step (run by the session's own 1/60 s timer).
    void tick();
    // Puts the mapper on a new clip and shows its starting frame at once.
    void resetFollowClip(HeadFollowClipSpec::Axis axis, FollowClipMeta::ClipSet clipSet);
    static HeadFollowClipSpec followClipSpec(HeadFollowClipSpec::Axis axis,
                                             const AirPodsCalibrationProfile& calibration,
                                             FollowClipMeta::ClipSet clipSet);
    // The demonstration curve of `lead`: ease out to the pose, hold, ease back, rest.
    static double demoAngle(double elapsedSeconds, double amplitudeDeg);

    MacHeadMotion& head() { return *head_; }
    MacFollowFrames& frames() { return frames_; }
    const MacFollowFrames& frames() const { return frames_; }
    const HeadFollowMapper& mapper() const { return mapper_; }

    // Read by tests.
    bool headFollowUsed() const { return headFollowUsed_; }
    bool hasRecordedCompletion() const { return hasRecordedCompletion_; }
    std::optional<double> headLostSince() const { return headLostSince_; }
    const std::string& currentPrefix() const { return currentPrefix_; }
    int currentIndex() const { return currentIndex_; }
    bool currentIsExact() const { return currentIsExact_; }
    bool isTicking() const { return ticker_.active(); }
    bool isPollingHead() const { return pollTimer_.active(); }

private:
    void advanceMove();
    void startTicker();
    void complete();
    void say(std::string text);
    void pollHeadphones();
    bool headSampleFresh() const;
    // Shows image as the frame at (prefix, index) unless that changes nothing.
    void show(const std::string& prefix, int index, const MacFollowFrames::Lookup& found);
    static FollowClipMeta::ClipSet clipSetFor(Follow follow);

    RunLoop& loop_;
    const ScreenReaderSetting& screenReader_;
    Recorders recorders_;

    std::vector<AirPodsStretchMove> routine_;
    Published<Phase> phase_{Phase::ready};
    Published<int> reps_{0};
    Published<Follow> follow_{Follow::lead};
    Published<std::optional<std::string>> line_{std::nullopt};
    Published<LayerImage> frame_{LayerImage{}};
    Published<bool> goalFlash_{false};
    Published<bool> headphonesLive_{false};
    std::unique_ptr<MacHeadMotion> head_;
    MacFollowFrames frames_;
    HeadFollowMapper mapper_;
    bool headFollowUsed_ = false;
    bool hasRecordedCompletion_ = false;
    std::optional<double> sessionStartedAt_;  // uptime
    bool isOpen_ = false;
    double moveStartedAt_;                    // uptime
    std::optional<double> headLostSince_;     // uptime
    double lastTick_;                         // uptime
    std::string currentPrefix_;
    int currentIndex_ = -1;
    bool currentIsExact_ = false;
    std::optional<double> lastRepAt_;         // uptime; none = the distant past
    TimerHandle ticker_;
    TimerHandle pollTimer_;
    TimerHandle lineTask_;
    TimerHandle flashTask_;
};

}  // namespace nappaw
