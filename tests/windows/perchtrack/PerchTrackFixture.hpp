#pragma once
// A perch tracker over a fake window stack shared by the main actor and the tracker's query
// thread (each through its own list object, as the app's two X connections), on a manual run
// loop. The stack is guarded, and the query thread's single-window reads can be held back
// one by one to put a read "in flight" on purpose.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/RandomSource.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace nappaw::perchtrack {

struct SharedWindows {
    std::mutex mutex;
    std::condition_variable permitGiven;
    FakeWindowList fake;         // guarded by mutex
    std::optional<int> permits;  // while set, each query-thread window read takes one
    int mainReads = 0;
    int workerReads = 0;
    int factoryCalls = 0;
    std::thread::id factoryThread;
};

class SharedWindowList final : public WindowList {
public:
    enum class Side : std::uint8_t { main, worker };
    SharedWindowList(SharedWindows& shared, Side side) : shared_(shared), side_(side) {}

    bool available() const override;
    std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
    std::optional<DesktopWindow> window(DesktopWindowId id, WindowText text) override;
    Subscription observeSpaceChanges(std::function<void()>) override { return {}; }

private:
    void count();
    SharedWindows& shared_;
    Side side_;
};

class PerchTrackTest : public ::testing::Test {
protected:
    // The pet screen: 1600 x 1000 with a 20 pt top panel; playground = root - (0, 20).
    static constexpr double kPet = 80;  // margin M = 140
    static constexpr double kPanel = 20;
    static constexpr std::int32_t kOwnPID = 4242;
    static constexpr std::int32_t kOtherPID = 777;

    PerchTrackTest();
    ~PerchTrackTest() override;

    WindowPerchSpaceSnapshot geometry() const;

    // Windows by playground rectangle; a new window goes on top of the stack (frontmost).
    void putWindow(std::uint32_t id, Rect playground, bool onScreen = true);
    void moveWindow(std::uint32_t id, Rect playground);
    void setOnScreen(std::uint32_t id, bool onScreen);
    void setAlpha(std::uint32_t id, double alpha);
    void removeWindow(std::uint32_t id);
    // Query-thread reads wait for a permit (none given yet) / each permit lets one through.
    void holdQueryReads();
    void permitQueryRead();
    int workerReads();
    int mainReads();

    // Lets the query thread's in-flight reading arrive and be handled.
    void settle();
    // Advances virtual time (one poll interval at most) and settles.
    void tick(double seconds);

    SharedWindows shared;
    ManualRunLoop loop;
    ScriptedRandom random;
    std::optional<WindowPerchSpaceSnapshot> space;
    std::vector<WindowPerchTracker::PerchEvent> events;
    SharedWindowList mainList{shared, SharedWindowList::Side::main};
    std::unique_ptr<WindowPerchTracker> tracker;  // goes first: its query thread reads `shared`
};

}  // namespace nappaw::perchtrack
