#pragma once
// A world with the desktop-play hub: the shared switches over a fake Accessibility
// permission (granted), and stand-in plays registered by the test that record what the hub
// asks of them. A stand-in scan takes its play's generation when it starts and, like a real
// scan result, starts its session only while that generation still holds and the gate agrees.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

using CallLog = std::vector<std::string>;

// What every stand-in play records and keeps.
struct StandInState {
    StandInState(PlaygroundWorld& world, DirectPlayFamilyKind kind, CallLog& log)
        : world(world), kind(kind), log(log) {}
    PlaygroundWorld& world;
    DirectPlayFamilyKind kind;
    CallLog& log;
    bool scanning = false;
    bool session = false;
    bool effect = false;
    std::uint64_t scanGeneration = 0;
    std::optional<DirectPlayWindowTarget> lastWindow;
    // What the real play does as it starts (the follow-window play marks its planner).
    std::function<void(double now)> onStart;

    void note(const std::string& what) { log.push_back(std::string(caseName(kind)) + "." + what); }
    bool start(double now, const std::optional<DirectPlayWindowTarget>& window) {
        note("start");
        if (onStart) onStart(now);
        lastWindow = window;
        scanning = true;
        scanGeneration = world.directPlayHubFamily().directPlayFamilies().nextGeneration(kind);
        return true;
    }
    // The scan's result comes back on the main thread: true when it started a session.
    bool deliverScan() {
        scanning = false;
        if (world.directPlayHubFamily().directPlayFamilies().generation(kind) != scanGeneration || !world.directPlayHubFamily().directPlayGate(false)) return false;
        session = true;
        return true;
    }
    void cancel(bool sessionToo) {
        note(sessionToo ? "cancelSession" : "cancelScan");
        scanning = false;
        if (sessionToo) session = false;
    }
    void activityLeft() {
        note("activityLeft");
        session = false;
        effect = false;
    }
    bool clearEffects() {
        note("clearEffects");
        const bool had = effect;
        effect = false;
        return had;
    }
};

class StandInPlay final : public DirectPlayFamily {
public:
    StandInPlay(PlaygroundWorld& world, DirectPlayFamilyKind kind, CallLog& log) : s(world, kind, log) {}
    bool start(double now, const std::optional<DirectPlayWindowTarget>& window) override {
        return s.start(now, window);
    }
    bool scanInFlight() const override { return s.scanning; }
    void cancel(bool sessionToo) override { s.cancel(sessionToo); }
    void activityLeft() override { s.activityLeft(); }
    bool clearEffects() override { return s.clearEffects(); }
    StandInState s;
};

class StandInWebPlay final : public WebPlayFamily {
public:
    StandInWebPlay(PlaygroundWorld& world, CallLog& log) : s(world, DirectPlayFamilyKind::webPlay, log) {}
    bool start(double now, const std::optional<DirectPlayWindowTarget>& window) override {
        return s.start(now, window);
    }
    bool scanInFlight() const override { return s.scanning; }
    void cancel(bool sessionToo) override { s.cancel(sessionToo); }
    void activityLeft() override { s.activityLeft(); }
    bool clearEffects() override { return s.clearEffects(); }
    bool isRunning() const override { return s.session; }
    void advance(double) override { s.note("advance"); }
    void setMonitors(bool install) override {
        monitors = install;
        s.note(install ? "installMonitors" : "removeMonitors");
    }
    void end(WebPlayInterruptReason reason, bool keepActivity) override {
        s.note(std::string("end ") + std::string(caseName(reason)) + (keepActivity ? " keep" : ""));
        s.session = false;
        s.effect = false;
    }
    StandInState s;
    bool monitors = false;
};

class StandInStepping final : public UiSteppingFamily {
public:
    StandInStepping(PlaygroundWorld& world, CallLog& log) : s(world, DirectPlayFamilyKind::uiStepping, log) {}
    bool start(double now, const std::optional<DirectPlayWindowTarget>& window) override {
        return s.start(now, window);
    }
    bool scanInFlight() const override { return s.scanning; }
    void cancel(bool sessionToo) override { s.cancel(sessionToo); }
    void activityLeft() override {
        s.activityLeft();
        rowPhase.reset();
    }
    bool clearEffects() override { return s.clearEffects(); }
    std::optional<DirectRowPerchPhase> rowPerchPhase() const override { return rowPhase; }
    std::optional<std::uint32_t> rowPerchWindowID() const override { return rowWindow; }
    void stopRowPerchWatch() override { s.note("stopRowPerchWatch"); }
    StandInState s;
    std::optional<DirectRowPerchPhase> rowPhase;
    std::uint32_t rowWindow = 77;
};

class DirectPlayWorldTest : public WorldTest {
protected:
    // Builds the world with every switch on and Accessibility granted, the pet resting on
    // the tree top, awake. The world is not started: only the test runs the scheduler.
    void buildHub();
    // Registers a stand-in for every play family.
    void registerAll();
    StandInPlay& play(DirectPlayFamilyKind kind) { return *plays.at(static_cast<std::size_t>(kind)); }
    // The typing companion on its way to the keyboard (a forced come-over sampled twice).
    void companionApproaches();
    bool companionEngaged() const;
    // One ambient tick (the scheduler runs in it) after `seconds` of virtual time.
    void tickAfter(double seconds);
    int count(const std::string& call) const;
    bool called(const std::string& call) const { return count(call) > 0; }

    FakeAccessibilityPermission permission{true, true};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    FakeSystemAudioCapture capture;
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
    CallLog calls;
    std::vector<StandInPlay*> plays = std::vector<StandInPlay*>(kDirectPlayFamilyCount, nullptr);
    StandInWebPlay* web = nullptr;
    StandInStepping* stepping = nullptr;
};

}  // namespace nappaw::test
