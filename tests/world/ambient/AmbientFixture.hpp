#pragma once
// A headless world for the pet's life on its own: a keyboard and pointer the test drives, a
// presence whose follow-you side the test sets and reads, and helpers that bring the next
// idle shift or cursor-play chance due.
#include <optional>
#include <utility>
#include <vector>

#include "world/locomotion/GroundFixture.hpp"
#include "platform/fake/FakeWandInputSource.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/ambient/IdleShift.hpp"

namespace nappaw::test {

// The shared pet as the ambient tick reads it; follow-you answers are the test's.
class FollowPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return true; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return false; }
    bool isLeavingThisDevice() const override { return false; }

    LocalPetView localView() const override { return view; }
    bool followYouEnabled() const override { return follow; }
    std::optional<PresenceDate> lastArrivedAt() const override { return arrivedAt; }
    std::optional<PresenceDate> lastDepartedMacAt() const override { return departedAt; }
    std::int64_t stateVersion() const override { return version; }
    std::int64_t localActiveScore() const override { return activeScore; }
    void recordLocalActivity(std::int64_t score, PresenceDate at) override { reports.emplace_back(score, at); }
    void evaluateTravelAtStart() override { ++startEvaluations; }

    void setLocation(MacPetLocation location) { location_.set(location); }

    LocalPetView view{LocalPetView::Here{}};
    bool follow = false;
    std::optional<PresenceDate> arrivedAt;
    std::optional<PresenceDate> departedAt;
    std::int64_t version = 0;
    std::int64_t activeScore = 0;
    std::vector<std::pair<std::int64_t, PresenceDate>> reports;
    int startEvaluations = 0;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

class AmbientTest;

// What a table row may reach of the test to set up its case.
struct AmbientRig {
    AmbientTest& test;
    ManualRunLoop& loop;
    HerePresence& presence;
    FakeReduceMotionSetting& reduceMotion;
    FakeSystemIdle& systemIdle;
    MacIdleMonitor& idleMonitor;
    FakePointerState& pointer;
    FakeWandInputSource& source;
    WandInputMonitor& input;
    void pointAt(Point canvas);
};

class AmbientTest : public GroundTest {
public:
    // The pointer at a canvas point, sampled as the pointer handler would.
    void pointAt(Point canvas);

protected:
    AmbientRig rig() {
        return {*this, loop, presence, reduceMotion, systemIdle, *idleMonitor, pointer, source, input};
    }
    AmbientTest() { wandInput = &input; }
    // Construction draws: idle clip at 40 s, micro-idle, cursor-play chance and stillness
    // threshold at their lowest; micro-idles kept out of the way of the shifts.
    void buildQuiet();
    // Advances to the first idle shift (26 s after construction).
    void bringShiftDue();
    PresenceDate wallNow() const { return PresenceDate::fromMillis(loop.epochMillis()); }

    FakeWandInputSource source{loop};
    WandInputMonitor input{loop, &source, nullptr};
};

}  // namespace nappaw::test
