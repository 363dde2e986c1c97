#pragma once
// The stretch window's test bench: one QApplication for the program (Qt's xcb platform on
// the X server named by LUMARO_TEST_DISPLAY, else offscreen), a real session over the
// manual run loop with fake headphones and a frame decoder that answers through the loop,
// and a playground that records what the window asks of it.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/FakeAttitudeSource.hpp"
#include "platform/fake/FakeAppPresence.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeScreenList.hpp"
#include "platform/fake/FakeScreenReaderSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/FollowFrameDecoder.hpp"
#include "stretch/MacStretchSession.hpp"
#include "stretch/view/MacStretchWindows.hpp"

namespace nappaw::test {

// True when the program's QApplication runs on a real X server (else offscreen).
bool ensureQtApplication();
// The X display the tests may use, or empty.
std::string testDisplay();

// Every frame decodes to the same 300 × 200 picture (one colour), delivered on the loop.
class PostingFrameDecoder final : public FollowFrameDecoder {
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 200;
    static constexpr BgraPixel kColour{200, 80, 40, 255};  // blue-ish, none of the view's own colours

    explicit PostingFrameDecoder(RunLoop& loop) : loop_(loop) {}
    LayerImage decode(const std::filesystem::path&) override {
        return LayerImage::filled(kWidth, kHeight, kColour);
    }
    void enqueue(std::shared_ptr<FollowFrameTicket> ticket, const std::filesystem::path& file, FollowFramePriority,
                 std::function<void(LayerImage)> done) override {
        loop_.post([this, ticket, file, done = std::move(done)] {
            if (!ticket->cancelled()) done(decode(file));
        });
    }

private:
    RunLoop& loop_;
};

// The playground as the stretch window sees it, with the world's hiding rule: hidden by
// hand, or auto-hidden in full screen unless overridden.
class RecordingStretchWorld final : public MacStretchWorld {
public:
    bool visitingFriend = false;
    bool manuallyHidden = false;
    bool autoHideInFullscreen = true;
    bool fullscreenOrSharing = false;
    bool manualOverrideFullscreen = false;
    std::vector<std::string> calls;

    bool isPetVisitingFriend() const override { return visitingFriend; }
    void callPetOver(bool announce) override { calls.push_back(announce ? "callPetOver(true)" : "callPetOver(false)"); }
    void summonForStretch() override { calls.emplace_back("summonForStretch"); }
    void clearArrivalSettled() override { calls.emplace_back("clearArrivalSettled"); }
    bool isPlaygroundHidden() const override {
        return manuallyHidden || (autoHideInFullscreen && fullscreenOrSharing && !manualOverrideFullscreen);
    }
    bool isManuallyHidden() const override { return manuallyHidden; }
    void setManuallyHidden(bool hidden) override {
        calls.push_back(hidden ? "setManuallyHidden(true)" : "setManuallyHidden(false)");
        manuallyHidden = hidden;
    }
    void setManualOverrideFullscreen(bool on) override {
        calls.push_back(on ? "setManualOverrideFullscreen(true)" : "setManualOverrideFullscreen(false)");
        manualOverrideFullscreen = on;
    }
    bool isFullscreenOrSharing() const override { return fullscreenOrSharing; }
    void interruptPlayForSession() override {
        calls.emplace_back("interruptPlayForSession");
        manuallyHidden = true;
        manualOverrideFullscreen = false;
    }
    void refreshSkinMotionState(bool force) override {
        calls.push_back(force ? "refreshSkinMotionState(true)" : "refreshSkinMotionState(false)");
    }
    void refreshExecutionPowerState() override { calls.emplace_back("refreshExecutionPowerState"); }

    int count(const std::string& call) const { return static_cast<int>(std::ranges::count(calls, call)); }
};

class StretchViewTest : public ::testing::Test {
protected:
    struct RecordedSet {
        int reps;
        std::int64_t atEpochMillis;
    };

    StretchViewTest();
    ~StretchViewTest() override;
    void SetUp() override;

    // The window's owner over this bench (screens and pointer as the test set them).
    MacStretchWindows& windows();
    // Opens the session as the window does, without a window.
    void openSession();
    // A key press (and its release) sent to the widget that has the keyboard, else to target.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      bool autoRepeat = false);
    // Runs the loop's posted work and Qt's pending events.
    void settle();

    bool onX = false;
    ManualRunLoop loop;
    FakeAttitudeSource attitude;
    MemoryDefaults standard;
    DirectoryResourceFolder bundle;
    PostingFrameDecoder decoder{loop};
    FakeScreenReaderSetting screenReader;
    std::vector<RecordedSet> sets;
    std::unique_ptr<MacStretchSession> session;

    RecordingStretchWorld world;
    FakeAppWindowRegistry dock;
    FakeScreenList screens;
    FakePointerState pointer;
    std::unique_ptr<MacStretchWindows> windows_;
};

}  // namespace nappaw::test
