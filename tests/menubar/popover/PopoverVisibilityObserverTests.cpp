// The popover learns of its window being shown and gone from key changes, a resign
// counting as a hide only when the window is no longer visible one turn later.
#include <gtest/gtest.h>

#include "menubar/popover/MacPopoverVisibilityObserver.hpp"
#include "platform/fake/ManualRunLoop.hpp"

#include <utility>
#include <vector>

namespace nappaw {
namespace {

class FakePopoverWindow final : public PopoverWindow {
public:
    // Tests flip this by hand. key() leaves it alone, so losing focus and closing can be played
    // separately.
    bool visible = true;
    int lightAppearanceCalls = 0;
    bool isVisible() const override { return visible; }
    void useLightAppearance() override { ++lightAppearanceCalls; }
    Subscription observeKey(std::function<void(bool)> fn) override {
        // Ids go up with each registration, so ending a subscription removes its own entry and not
        // a later one.
        const int id = ++nextId_;
        observers_->emplace_back(id, std::move(fn));
        // Held weakly: the subscription may outlive the window.
        std::weak_ptr<Observers> weak = observers_;
        return Subscription([weak, id] {
            if (auto list = weak.lock()) std::erase_if(*list, [id](const auto& o) { return o.first == id; });
        });
    }
    // Reports a key change (as the window system would).
    void key(bool becameKey) {
        // Walks a copy, since a callback may add or drop an observer, which would invalidate
        // iterators into the live vector.
        const auto copy = *observers_;
        for (const auto& o : copy) o.second(becameKey);
    }
    std::size_t observers() const { return observers_->size(); }

private:
    int nextId_ = 0;
    using Observers = std::vector<std::pair<int, std::function<void(bool)>>>;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

struct ObserverFixture : ::testing::Test {
    ManualRunLoop loop;
    int shows = 0;
    int hides = 0;
    // Declared after the loop and the counters it uses, so it is built after them and destroyed
    // before them.
    MacPopoverVisibilityObserver observer{loop, [this] { ++shows; }, [this] { ++hides; }};
    std::shared_ptr<FakePopoverWindow> window = std::make_shared<FakePopoverWindow>();
};

TEST_F(ObserverFixture, EachBecomingKeyIsAShow) {
    observer.observe(window);
    EXPECT_EQ(window->lightAppearanceCalls, 1);
    window->key(true);
    // Two in a row with no loss of focus between them count twice; they are not merged.
    window->key(true);
    loop.runPending();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(hides, 0);
}

TEST_F(ObserverFixture, LosingFocusWhileVisibleIsNoHideClosingIsOneTurnLater) {
    observer.observe(window);
    window->key(false);
    loop.runPending();
    EXPECT_EQ(hides, 0);
    window->key(false);
    window->visible = false;  // the window finishes closing before the deferred check
    // The check is queued, not run inside key(), so nothing is counted yet. What decides is
    // whether the window is visible when the check runs, not when focus was lost.
    EXPECT_EQ(hides, 0);
    loop.runPending();
    EXPECT_EQ(hides, 1);
}

TEST_F(ObserverFixture, ObservingTheSameWindowTwiceRegistersOnce) {
    observer.observe(window);
    observer.observe(window);
    EXPECT_EQ(window->observers(), 1u);
    EXPECT_EQ(window->lightAppearanceCalls, 1);
}

TEST_F(ObserverFixture, AfterLeavingTheWindowNothingRuns) {
    observer.observe(window);
    // Null ends the observation and drops the registration, so the key changes below reach nobody.
    observer.observe(nullptr);
    EXPECT_FALSE(observer.isObserving());
    EXPECT_EQ(window->observers(), 0u);
    window->visible = false;
    window->key(true);
    window->key(false);
    loop.runPending();
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(hides, 0);
}

TEST_F(ObserverFixture, AnotherWindowReplacesTheFirst) {
    auto second = std::make_shared<FakePopoverWindow>();
    observer.observe(window);
    observer.observe(second);
    EXPECT_EQ(window->observers(), 0u);
    second->key(true);
    // No runPending is needed here: a show runs inside the key call, unlike a hide.
    EXPECT_EQ(shows, 1);
}

TEST_F(ObserverFixture, ActionsAreTheLatestOnesAndAGoneWindowCountsAsHidden) {
    observer.observe(window);
    int newHides = 0;
    observer.setActions([] {}, [&] { ++newHides; });
    window->key(false);
    // The observer must not keep the window alive: its visible flag is still true, so a window
    // that lived on would count no hide.
    window.reset();  // gone before the deferred check
    loop.runPending();
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(newHides, 1);
}

TEST(PopoverObserverLifetime, ADeferredCheckAfterTheObserverWentDoesNothing) {
    ManualRunLoop loop;
    int hides = 0;
    auto window = std::make_shared<FakePopoverWindow>();
    {
        MacPopoverVisibilityObserver observer(loop, [] {}, [&] { ++hides; });
        observer.observe(window);
        window->visible = false;
        // The check is still queued when the scope ends and destroys the observer. The window is
        // alive and not visible, so a check that still ran would count a hide.
        window->key(false);
    }
    loop.runPending();
    EXPECT_EQ(hides, 0);
}

}  // namespace
}  // namespace nappaw
