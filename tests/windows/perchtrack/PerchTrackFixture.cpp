/*
 * Puts one fake window stack behind a mutex and lets the test body and the tracker's query thread
 * read it through separate list objects that tally their reads. The fixture's helpers edit that
 * stack under the same lock, so a test can change windows while a read is held. Time moves only
 * through tick() or the loop itself, and tick() then waits in real time for the reading it set
 * off, so assertions after it see the handled result.
 */
#include "windows/perchtrack/PerchTrackFixture.hpp"

#include <algorithm>

namespace nappaw::perchtrack {

bool SharedWindowList::available() const {
    std::lock_guard lock(shared_.mutex);
    return shared_.fake.available();
}

// Call with the mutex already held: std::mutex is not recursive, so locking here too would
// deadlock.
void SharedWindowList::count() {
    switch (side_) {
        case Side::main: ++shared_.mainReads; break;
        case Side::worker: ++shared_.workerReads; break;
    }
}

std::optional<std::vector<DesktopWindow>> SharedWindowList::windows(const WindowListOptions& options) {
    std::lock_guard lock(shared_.mutex);
    count();
    return shared_.fake.windows(options);
}

std::optional<std::vector<DesktopWindow>> SharedWindowList::windowsBelow(DesktopWindowId reference,
                                                                         const WindowListOptions& options) {
    std::lock_guard lock(shared_.mutex);
    count();
    return shared_.fake.windowsBelow(reference, options);
}

std::optional<std::vector<DesktopWindow>> SharedWindowList::windowsAbove(DesktopWindowId reference,
                                                                         const WindowListOptions& options) {
    std::lock_guard lock(shared_.mutex);
    count();
    return shared_.fake.windowsAbove(reference, options);
}

std::optional<DesktopWindow> SharedWindowList::window(DesktopWindowId id, WindowText text) {
    std::unique_lock lock(shared_.mutex);
    if (side_ == Side::worker) {
        // Waiting releases the mutex, so the test can still move windows and grant permits
        // meanwhile. With permits at 0 the read sleeps; one grant makes it 1, the read takes it
        // back to 0, and the next read sleeps again.
        shared_.permitGiven.wait(lock, [this] { return !shared_.permits || *shared_.permits > 0; });
        if (shared_.permits) --*shared_.permits;
    }
    // Counted after the wait, so a held read is missing from workerReads and returns the stack as
    // it stands on release.
    count();
    return shared_.fake.window(id, text);
}

PerchTrackTest::PerchTrackTest() : space(geometry()) {
    tracker = std::make_unique<WindowPerchTracker>(loop, random);
    tracker->attachWindowList(
        mainList,
        [this]() -> std::unique_ptr<WindowList> {
            // The factory runs on the query thread, so what it records needs the lock as well.
            std::lock_guard lock(shared.mutex);
            ++shared.factoryCalls;
            shared.factoryThread = std::this_thread::get_id();
            return std::make_unique<SharedWindowList>(shared, SharedWindowList::Side::worker);
        },
        kOwnPID);
    tracker->spaceProvider = [this] { return space; };
    tracker->onPerchEvent = [this](const WindowPerchTracker::PerchEvent& event) { events.push_back(event); };
}

PerchTrackTest::~PerchTrackTest() {
    {
        // A held read must finish, or the tracker would wait for it forever.
        std::lock_guard lock(shared.mutex);
        // This body runs before the members are destroyed, so the hold is lifted before the
        // tracker's destructor waits.
        shared.permits.reset();
    }
    shared.permitGiven.notify_all();
}

WindowPerchSpaceSnapshot PerchTrackTest::geometry() const {
    return {.space = {.quartzFullFrame = {0, 0, 1600, 1000}, .quartzVisibleFrame = {0, kPanel, 1600, 1000 - kPanel}},
            .canvasSize = {1600, 1000 - kPanel},
            .petSize = kPet,
            .furnitureRect = {},
            .anchorOffsetX = 0};
}

// Adds the panel height to reach root coordinates: playground y 300 is stored as 320. Ids are not
// checked for duplicates, and the other helpers act on every match.
void PerchTrackTest::putWindow(std::uint32_t id, Rect playground, bool onScreen) {
    std::lock_guard lock(shared.mutex);
    shared.fake.stack.push_back(DesktopWindow{.id = id,
                                              .ownerName = "helper",
                                              .windowName = {},
                                              .ownerPID = kOtherPID,
                                              .isOnscreen = onScreen,
                                              .bounds = playground.offsetBy(0, kPanel)});
}

void PerchTrackTest::moveWindow(std::uint32_t id, Rect playground) {
    std::lock_guard lock(shared.mutex);
    for (auto& w : shared.fake.stack)
        if (w.id == id) w.bounds = playground.offsetBy(0, kPanel);
}

void PerchTrackTest::setOnScreen(std::uint32_t id, bool onScreen) {
    std::lock_guard lock(shared.mutex);
    for (auto& w : shared.fake.stack)
        if (w.id == id) w.isOnscreen = onScreen;
}

void PerchTrackTest::setAlpha(std::uint32_t id, double alpha) {
    std::lock_guard lock(shared.mutex);
    for (auto& w : shared.fake.stack) {
        if (w.id != id) continue;
        w.alpha = alpha;
        w.hasAlpha = true;
    }
}

void PerchTrackTest::removeWindow(std::uint32_t id) {
    std::lock_guard lock(shared.mutex);
    std::erase_if(shared.fake.stack, [id](const DesktopWindow& w) { return w.id == id; });
}

void PerchTrackTest::holdQueryReads() {
    std::lock_guard lock(shared.mutex);
    shared.permits = 0;
}

void PerchTrackTest::permitQueryRead() {
    {
        std::lock_guard lock(shared.mutex);
        // Without a hold in place this starts one holding a single permit, so later reads block.
        shared.permits = shared.permits.value_or(0) + 1;
    }
    shared.permitGiven.notify_all();
}

int PerchTrackTest::workerReads() {
    std::lock_guard lock(shared.mutex);
    return shared.workerReads;
}

int PerchTrackTest::mainReads() {
    std::lock_guard lock(shared.mutex);
    return shared.mainReads;
}

// Gives up after 50 rounds of 2 s. The fatal assertion leaves only this function; the calling test
// carries on.
void PerchTrackTest::settle() {
    // Bounded real waits for the query thread; a read that never comes fails the test.
    for (int round = 0; round < 50 && tracker->isPollInFlight(); ++round) {
        loop.waitForPost(2.0);
        loop.runPending();
    }
    ASSERT_FALSE(tracker->isPollInFlight()) << "the query thread's reading never arrived";
}

void PerchTrackTest::tick(double seconds) {
    loop.advance(seconds);
    settle();
}

}  // namespace nappaw::perchtrack
