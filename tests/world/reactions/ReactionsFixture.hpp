/*
 * Lets a test play every partner of the world's reactions: it sets what the presence store
 * answers, decides whether notifications are allowed and reads back what the world asked for.
 * Calls from the world are recorded in plain vectors and counters and change nothing else, so a
 * departure, for example, does not move the pet's stored location. Changes made through published
 * values reach the world's observers, some of which act in the next loop turn, so a test may have
 * to run the loop before it looks. `buildReactions` has to come first, because the world does not
 * exist before it.
 */
#pragma once
// A world with a scriptable presence store, a notifier whose posts the test settles, and the
// typing companion's state, for the world's reactions to reminders, presence and the screen.
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "world/WorldFixture.hpp"
#include "world/ReminderNotifier.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {

class ScriptedPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return autoHide; }
    int snacksCount() const override { return publishedSnacksCount.value(); }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return incomingToThisDevice; }
    bool isLeavingThisDevice() const override { return false; }
    LocalPetView localView() const override { return publishedLocalView.value(); }
    bool followYouEnabled() const override { return followYou; }
    bool hasOtherDevice() const override { return otherDevice; }
    int registeredWatchCount() const override { return watches; }
    bool hasDepartureGatedTravelHere() const override {
        // The world asks through a const method, so the counter is mutable. The answer is always
        // false; tests look at how often the question came.
        ++gateChecks;
        return false;
    }
    void markDepartedNow(MacPetLocation destination, PetTravelReason reason) override {
        departures.emplace_back(destination, reason);
    }
    void sendQuietUntil(std::optional<std::int64_t> until) override { quietTimesSent.push_back(until); }
    std::int64_t todayWaterML(PresenceDate, const Calendar&) const override { return waterML; }
    void callPetHere() override { ++callsHere; }

    // `willChange` is raised before the new location is set, so its observers are told while the
    // old value is still in place.
    void setLocation(MacPetLocation location) {
        willChange.set(willChange.value() + 1);
        location_.set(location);
    }

    bool autoHide = true;
    bool incomingToThisDevice = false;
    bool followYou = false;
    bool otherDevice = false;
    int watches = 0;
    std::int64_t waterML = 0;
    mutable int gateChecks = 0;
    int callsHere = 0;
    std::vector<std::pair<MacPetLocation, PetTravelReason>> departures;
    std::vector<std::optional<std::int64_t>> quietTimesSent;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

// Keeps each post's completion until the test settles it, which lets a test look at the time
// between the post and the server's answer.
class FakeReminderNotifier final : public ReminderNotifier {
public:
    bool shouldNotify(const PlaygroundWorld&) const override { return allows; }
    void postSedentaryReminder(int minutes, Completion done) override {
        sedentaryPosts.push_back(minutes);
        pending.push_back(std::move(done));
    }
    void postDrinkReminder(int progressML, int goalML, Completion done) override {
        drinkPosts.emplace_back(progressML, goalML);
        pending.push_back(std::move(done));
    }
    // The notification server answers every post so far.
    void settle(std::expected<void, ReminderPostError> result) {
        // The list is moved out before the completions run, because one of them may post again and
        // add to `pending` during the loop. Such a new post waits for the next `settle`.
        auto posts = std::move(pending);
        pending.clear();
        for (auto& done : posts) done(result);
    }

    bool allows = false;
    std::vector<int> sedentaryPosts;
    std::vector<std::pair<int, int>> drinkPosts;
    std::vector<Completion> pending;
};

class ReactionsTest : public WorldTest {
public:
    // The tables' arrangements reach the world and its fakes.
    using WorldTest::idleMonitor;
    using WorldTest::loop;
    using WorldTest::reduceMotion;
    using WorldTest::w;

    // The store has to be in place before `build`, which creates the world. The last step runs the
    // tasks queued so far, so that a test's own changes are the next ones the loop sees.
    void buildReactions(PlaygroundWorldMode mode = PlaygroundWorldMode::normal) {
        customPresence = &store;
        build(mode);
        w().reactionsFamily().attachReminderNotifier(notifier);
        loop.runPending();
    }
    std::string line() const { return world->spokenLine().value().value_or(""); }
    PlaygroundActivity::Kind kind() const { return world->activity().value().kind; }
    // The companion alone (no stage) brought into a keys session: forced, approached, arrived
    // and past the props' fade.
    void putCompanionInSession() {
        // The times are passed in by hand and the loop's clock stays where it is. The last step is
        // given the arrival time plus the fade's length, which ends the fade without waiting.
        MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
        const double t = loop.uptimeSeconds();
        c.forceComeOver();
        (void)c.step(0, false, false, 0, true, t, 0, 0);  // the first sample only records
        (void)c.step(0, false, false, 0, true, t, 0, 0);
        (void)c.arrive(t);
        (void)c.step(0, false, false, 0, true, t + c.params().typingPropsFadeSeconds, 0, 0);
    }

    ScriptedPresence store;
    FakeReminderNotifier notifier;
};

}  // namespace nappaw::test
