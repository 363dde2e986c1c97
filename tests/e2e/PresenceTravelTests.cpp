// The shared pet between this computer and the phone end to end: the real lumaro with a
// panel's tray on the accessibility desktop, a keyring of its own and the loopback relay
// with its live socket in this program. Joining by a pasted version-1 link; the relay
// pushing a trip to the phone (the cat runs off through the screen edge nearest its tree)
// and the trip back (it walks in from there and speaks); a trip the phone never confirms
// while the live socket is down (the cat walks back and says why); the tray's drink reaching
// the relay; the den's erase row with a refused and an accepted deletion. The cat and its
// tree are found in screenshots by their colours, its speech line and the tree's note as a
// screen reader hears them; every wait is on a condition.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "e2e/PresenceDesktop.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "server/FriendsIdentity.hpp"
#include "support/LoopbackServer.hpp"
#include "support/SecretWatch.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new nappaw::testing::SecretWatchEnvironment);

using Clock = std::chrono::steady_clock;

// Ends the test when the desktop, the keyring or the relay could not be had (skipped when
// this machine lacks a program).
#define PRESENCE_PREPARED()                                                   \
    do {                                                                      \
        if (IsSkipped() || HasFatalFailure()) return;                         \
        if (!prepared_ && desktop.missingProgram()) GTEST_SKIP() << setupFailure_; \
        ASSERT_TRUE(prepared_) << setupFailure_;                              \
    } while (false)

// The den's rows, tabs and lines.
constexpr const char* kSettingsRow = "桌面设置";
constexpr const char* kDevicesTab = "设备与同步";
constexpr const char* kMoreTab = "关于与更多";
constexpr const char* kScan = "扫码连上 iPhone";
constexpr const char* kFromClipboard = "已有配对码？从剪贴板配对";
constexpr const char* kPaired = "已连上同一只";
constexpr const char* kPairingFailed = "配对没成功，可在手机上重新生成一次再试。";
constexpr const char* kEraseAccount = "删除账号与云端数据";
constexpr const char* kConfirmErase = "确认删除";
constexpr const char* kEraseFailed = "删除未完成，请检查网络后再试。";
constexpr const char* kErased = "已清空账号与本机数据。";
// The tray.
constexpr const char* kQuickDrink = "喝了 ";
// The phone's place as the app names it.
constexpr const char* kPhonePlace = "家";
// The pet's speech line and the tree's note, as the desktop tells a screen reader.
constexpr const char* kSays = "说：";
constexpr const char* kNote = "纸条：";
constexpr const char* kPhoneNote = "回小窝了。";
constexpr const char* kPhoneTimeoutLine = "手机小窝没开门。我先回爬架趴着。";

// The cat is at a screen edge when its figure is this close to it (pixels): a screenshot
// catches the run a few frames apart.
constexpr int kAtEdgePx = 260;
// No cat pixels for this long: the cat has left the screen.
constexpr auto kGoneFor = std::chrono::milliseconds(1500);
// The walk back starts off screen: the cat shows a moment after the walk began, and its
// time-out line follows 2.1 s after that start. Screenshots of a busy machine see the cat
// up to a second or more late, so the earliest bound only tells the line from one that
// came with the cat.
constexpr double kTimeoutLineEarliest = 0.5;
constexpr double kTimeoutLineLatest = 3.6;

// The edge the cat uses: the one nearer its tree, the left one on a tie.
bool leftEdgeFor(const QRect& tree, int width) { return width - (tree.right() + 1) >= tree.left(); }

int distanceToEdge(const QRect& figure, bool left, int width) {
    return left ? std::max(0, figure.left()) : std::max(0, width - 1 - figure.right());
}

std::string sealedBundle(const Bytes& pairingKey, const FriendsIdentity& identity, const std::string& environment) {
    const nlohmann::json plaintext{{"v", 1},
                                   {"environment", environment},
                                   {"sign", Base64::encodeUrl(identity.signing.raw().view())},
                                   {"box", Base64::encodeUrl(identity.box.raw().view())}};
    const std::string text = plaintext.dump();
    const auto sealed = ChaChaPoly::seal(pairingKey, bytesOf(text), PresenceDevicePairing::pairingBundleLabel());
    return sealed ? Base64::encodeUrl(*sealed) : std::string();
}

std::string publicKeyText(const FriendsIdentity& identity) { return Base64::encodeUrl(identity.signing.rawPublicKey()); }

class PresenceTravel : public PresenceDen {
protected:
    // The cat and its tree at home, both on the screen; fails the test when they do not show.
    struct Home {
        QImage shot;
        ColourBlob cat;
        ColourBlob tree;
    };
    std::optional<Home> catAtHome() {
        EXPECT_TRUE(findBed()) << "no cat bed" << context();
        std::optional<Home> home;
        const bool shown = until(
            [&] {
                const auto picture = shot();
                if (!picture) return false;
                const auto cat = findPet(*picture);
                const auto tree = findTree(*picture);
                if (cat && tree) home = Home{*picture, *cat, *tree};
                return home.has_value();
            },
            kStartMs);
        EXPECT_TRUE(shown) << "the cat and its tree never showed" << context();
        return home;
    }

    // The tree on the screen with no cat anywhere (the pet is away); the screenshot.
    std::optional<std::pair<QImage, ColourBlob>> treeWithoutCat() {
        EXPECT_TRUE(findBed()) << "no cat bed" << context();
        std::optional<std::pair<QImage, ColourBlob>> found;
        const bool shown = until(
            [&] {
                const auto picture = shot();
                if (!picture || findPet(*picture)) return false;
                if (const auto tree = findTree(*picture)) found.emplace(*picture, *tree);
                return found.has_value();
            },
            kStartMs);
        EXPECT_TRUE(shown) << "the tree never showed without the cat" << context();
        return found;
    }

    // Follows the cat until no cat pixels remain; the last figure seen (none when it was
    // never seen).
    std::optional<ColourBlob> followUntilGone(std::optional<QImage>* lastShot = nullptr) {
        std::optional<ColourBlob> last;
        std::optional<QImage> lastPicture;
        // Gone means gone for a while: a clip hand-over can leave one frame without the cat.
        // The run-off has its own deadline of up to 25 s when the walk-out clip lags.
        std::optional<Clock::time_point> missingSince;
        const bool gone = until([&] {
            const auto picture = shot();
            if (!picture) return false;
            const auto cat = findPet(*picture);
            if (!cat) {
                if (!missingSince) missingSince = Clock::now();
                return Clock::now() - *missingSince >= kGoneFor;
            }
            missingSince.reset();
            last = cat;
            lastPicture = picture;
            return false;
        }, kStartMs);
        if (lastShot) *lastShot = lastPicture;
        EXPECT_TRUE(gone) << "cat pixels stayed on the screen, last at (" << last->bounds.x() << ", "
                          << last->bounds.y() << ") " << last->bounds.width() << "x" << last->bounds.height() << "; "
                          << keep(*lastPicture, "stayed") << relayLog() << context();
        return last;
    }

    // Waits for the cat to show; its first figure and when it was seen.
    std::optional<std::pair<ColourBlob, Clock::time_point>> waitForCat(int timeoutMs = kActMs) {
        std::optional<std::pair<ColourBlob, Clock::time_point>> seen;
        until(
            [&] {
                const auto picture = shot();
                if (!picture) return false;
                if (const auto cat = findPet(*picture)) seen.emplace(*cat, Clock::now());
                return seen.has_value();
            },
            timeoutMs);
        return seen;
    }

    // The pet's speech line now, as the desktop tells a screen reader ("<name> 说：<line>").
    std::optional<std::string> spokenLine() {
        const auto said = showingControl(lumaro->pid(), [](const std::string& name) {
            return name.find(kSays) != std::string::npos;
        });
        if (!said) return std::nullopt;
        return said->name.substr(said->name.find(kSays) + std::string(kSays).size());
    }

    // Waits for the pet to say something (`line`, when given); when it was heard.
    std::optional<Clock::time_point> waitForSpeech(const std::string& line = {}, int timeoutMs = kActMs) {
        std::optional<Clock::time_point> at;
        until(
            [&] {
                const auto said = spokenLine();
                if (said && (line.empty() || *said == line)) at = Clock::now();
                return at.has_value();
            },
            timeoutMs);
        return at;
    }

    // The note on the tree as a screen reader hears it; none while there is none.
    std::optional<Control> awayNote() { return showingControl(lumaro->pid(), startingWith(kNote)); }

    // Scrolls the den until the control named `name` lies inside it.
    bool scrollDenTo(const XWindowInfo& window, const char* name) {
        constexpr int kMostScrolls = 12;
        for (int i = 0; i < kMostScrolls; ++i) {
            const auto found = showingControl(lumaro->pid(), named(name));
            if (found && window.frame.contains(found->extents.center())) return true;
            const QPoint middle = window.frame.center();
            desktop.xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                             QStringLiteral("5")});
        }
        return false;
    }


    // Whether a showing control of the app inside `within` has a name or description
    // starting with `prefix`.
    bool showsStartingWith(const std::string& prefix, const QRect& within) {
        return showingControl(
                   lumaro->pid(), [](const std::string&) { return true; },
                   [&](const Control& c) {
                       return within.contains(c.extents.center()) &&
                              (c.name.rfind(prefix, 0) == 0 || c.description.rfind(prefix, 0) == 0);
                   })
            .has_value();
    }

    // Presses the erase row and confirms.
    bool eraseAccount(const XWindowInfo& window) {
        EXPECT_TRUE(scrollDenTo(window, kEraseAccount)) << "the erase row never came into the den" << context();
        if (!pressInDen(window, kEraseAccount)) return false;
        std::optional<Control> confirm;
        EXPECT_TRUE(until([&] { return (confirm = showingControl(lumaro->pid(), named(kConfirmErase))).has_value(); }))
            << "no alert" << context();
        return confirm && press(*confirm);
    }

    bool closePopover() {
        return desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("1800"), QStringLiteral("1000"),
                                QStringLiteral("click"), QStringLiteral("1")}) &&
               until([&] { return !popover(); });
    }
};

// ---- joining by a pasted link

class ClipboardJoin : public PresenceTravel {
protected:
    // No phone on the relay: the loopback relay lists its devices for any identity, so the
    // standalone identity the den's wallet sync makes would look paired with it.
    Start start() const override { return {.joined = false, .petAtPhone = false, .phoneRegistered = false}; }

    // The relay offers the account's bundle under a code; the den pastes its version-1 link.
    void pasteAccountBundle(const XWindowInfo& window, const FriendsIdentity& account, const Bytes& key) {
        relay_->trustAccountKey(account.signing.rawPublicKey());
        relay_->offerPairCode("code-home-1", sealedBundle(key, account, "production"));
        ASSERT_TRUE(setClipboard("pelko-pair://v1/code-home-1#" + Base64::encodeUrl(key)));
        ASSERT_TRUE(pressInDen(window, kScan));
        ASSERT_TRUE(pressInDen(window, kFromClipboard));
    }
};

TEST_F(ClipboardJoin, ASealedVersion1LinkStoresTheIdentityAndAForeignBundleChangesNothing) {
    PRESENCE_PREPARED();
    auto& secrets = nappaw::testing::SecretWatch::shared();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    ASSERT_TRUE(pressInDen(*window, kSettingsRow));
    ASSERT_TRUE(pressInDen(*window, kDevicesTab));

    // A bundle sealed for another environment: redeemed, refused, the keyring as it was.
    const Bytes foreignKey(32, 0x5a);
    const auto foreign = FriendsIdentity::generate();
    ASSERT_TRUE(foreign);
    secrets.watchKey(foreignKey);
    secrets.watchKey(foreign->signing.raw().view());
    relay_->offerPairCode("code-foreign-1", sealedBundle(foreignKey, *foreign, "staging"));
    const std::string before = storedIdentityKey();
    ASSERT_NE(before, "error") << "the keyring did not answer";
    ASSERT_TRUE(setClipboard("pelko-pair://v1/code-foreign-1#" + Base64::encodeUrl(foreignKey)));
    ASSERT_TRUE(pressInDen(*window, kScan));
    ASSERT_TRUE(pressInDen(*window, kFromClipboard));
    EXPECT_TRUE(until([&] { return denSays(kPairingFailed, window->frame); })) << "no " << kPairingFailed << context();
    EXPECT_TRUE(std::ranges::any_of(relay_->requests(), [](const auto& r) {
        return r.method == "POST" && r.target == "/v1/devices/pair/code-foreign-1";
    })) << "the code was never redeemed";
    EXPECT_EQ(storedIdentityKey(), before) << "the foreign bundle changed the keyring's identity";
    EXPECT_FALSE(registeredDeviceId(nappaw::testing::LoopbackServer::keyIDOf(foreign->signing.rawPublicKey())));

    // The account's own bundle: the keyring holds its identity and the app joins with it.
    const Bytes pairingKey(32, 0x42);
    const auto account = FriendsIdentity::generate();
    ASSERT_TRUE(account);
    secrets.watchKey(pairingKey);
    secrets.watchKey(account->signing.raw().view());
    const std::string accountKeyId = nappaw::testing::LoopbackServer::keyIDOf(account->signing.rawPublicKey());
    pasteAccountBundle(*window, *account, pairingKey);
    if (HasFatalFailure()) return;

    // The relay sees this computer register under the account and a whole sync pass after it
    // (its last step pulls the events). The relay answers from this test's event loop, so
    // these waits look only at its record: a wait on the accessibility tree would hold each
    // answer back for as long as one look at the tree takes.
    std::optional<std::string> deviceId;
    EXPECT_TRUE(until([&] { return (deviceId = registeredDeviceId(accountKeyId)).has_value(); }, kStartMs))
        << "no registration signed by the account" << relayLog() << context();
    EXPECT_TRUE(until([&] {
        return std::ranges::any_of(relay_->requests(), [&](const auto& r) {
            return r.method == "GET" && r.keyID == accountKeyId && r.signatureValid &&
                   r.target.starts_with("/v1/me/pet/events");
        });
    }, kStartMs)) << "no sync pass" << relayLog() << context();
    // The join ends with that pass: the den says so, and the keyring holds the identity.
    EXPECT_TRUE(until([&] { return showsStartingWith(kPaired, window->frame); })) << "no " << kPaired << context();
    EXPECT_TRUE(until([&] { return storedIdentityKey() == publicKeyText(*account); }))
        << "the keyring does not hold the received identity";
    secrets.text("the app's log", lumaro->log());
}

// ---- trips

class Trips : public PresenceTravel {};

TEST_F(Trips, APushedTravelToThePhoneSendsTheCatOffThroughTheEdgeNearestItsTree) {
    PRESENCE_PREPARED();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const auto appId = waitUntilJoined();
    ASSERT_TRUE(appId);
    const auto home = catAtHome();
    ASSERT_TRUE(home);
    const int width = home->shot.width();
    const bool left = leftEdgeFor(home->tree.bounds, width);

    pushTravel("mac", *appId, "iphone", kPhoneId, "follow");
    std::optional<QImage> lastShot;
    const auto last = followUntilGone(&lastShot);
    ASSERT_TRUE(last) << "the cat vanished before any screenshot caught it leaving";
    EXPECT_LE(distanceToEdge(last->bounds, left, width), kAtEdgePx)
        << "the cat was last seen at x " << last->bounds.x() << ", not by the " << (left ? "left" : "right")
        << " edge; " << (lastShot ? keep(*lastShot, "last-seen") : std::string());
    EXPECT_LT(distanceToEdge(last->bounds, left, width), distanceToEdge(home->cat.bounds, left, width))
        << "the cat did not move towards the edge";

    // The phone has it: the note by the tree says so, and the tray names the phone.
    pushSettled("iphone", kPhoneId);
    const QRect nearTree = home->tree.bounds.adjusted(-260, -260, 260, 60);
    std::optional<Control> note;
    EXPECT_TRUE(until([&] { return (note = awayNote()) && note->name.find(kPhoneNote) != std::string::npos; }))
        << "no note \"" << kPhoneNote << "\" on the tree: " << (note ? note->name : std::string("none")) << relayLog()
        << context();
    if (note) {
        EXPECT_TRUE(nearTree.contains(note->extents.center())) << "the note is not by the tree";
    }
    const auto frame = openPopover(*registered, Closed::longAgo);
    ASSERT_TRUE(frame) << "the popover did not open" << context();
    EXPECT_TRUE(until([&] {
        return showingControl(
                   lumaro->pid(), [](const std::string&) { return true; },
                   [&](const Control& c) {
                       return frame->contains(c.extents.center()) &&
                              (c.name.find(kPhonePlace) != std::string::npos ||
                               c.description.find(kPhonePlace) != std::string::npos ||
                               c.name.find(kPhoneName) != std::string::npos ||
                               c.description.find(kPhoneName) != std::string::npos);
                   })
            .has_value();
    })) << "nothing in the tray names the phone" << context();
    closePopover();
}

class TripBack : public PresenceTravel {
protected:
    Start start() const override { return {.joined = true, .petAtPhone = true}; }
};

TEST_F(TripBack, ThePushedTripBackWalksTheCatInFromItsEdgeAndItSpeaks) {
    PRESENCE_PREPARED();
    const auto appId = waitUntilJoined();
    ASSERT_TRUE(appId);
    const auto away = treeWithoutCat();
    ASSERT_TRUE(away);
    const auto& [picture, tree] = *away;
    const int width = picture.width();
    const bool left = leftEdgeFor(tree.bounds, width);

    pushTravel("iphone", kPhoneId, "mac", *appId, "call");
    const auto pushed = Clock::now();
    const auto first = waitForCat();
    ASSERT_TRUE(first) << "the cat never came" << context();
    EXPECT_LE(distanceToEdge(first->first.bounds, left, width), kAtEdgePx)
        << "the cat showed first at x " << first->first.bounds.x() << ", not at the " << (left ? "left" : "right")
        << " edge";
    EXPECT_GE(std::chrono::duration<double>(first->second - pushed).count(), 1.0) << "no beat before the walk-in";
    EXPECT_TRUE(waitForSpeech()) << "the cat said nothing on arrival" << context();
    EXPECT_TRUE(until([&] {
        const auto state = relay_->petState();
        return state.value("location", "") == "mac" && state.value("holderDeviceId", "") == *appId;
    })) << "the relay never heard of the arrival: " << relay_->petState().dump();
}

// The phone is not in the registry: when its trip times out, this computer is the only
// device left to hold the pet (with another one, the time-out rule may hand it there).
class TimeOut : public PresenceTravel {
protected:
    Start start() const override { return {.joined = true, .petAtPhone = false, .phoneRegistered = false}; }
};

TEST_F(TimeOut, ADepartureThePhoneNeverConfirmsWhileTheLiveSocketIsDownWalksTheCatBack) {
    PRESENCE_PREPARED();
    const auto appId = waitUntilJoined();
    ASSERT_TRUE(appId);
    const auto home = catAtHome();
    ASSERT_TRUE(home);
    const int width = home->shot.width();
    const bool left = leftEdgeFor(home->tree.bounds, width);

    pushTravel("mac", *appId, "iphone", kPhoneId, "follow");
    ASSERT_TRUE(followUntilGone()) << "the cat never left";
    relay_->setLiveDown(true);

    // The travel's time runs out here: the cat comes back from its edge, and says why 2.1 s
    // after it set off.
    const auto back = waitForCat(kStartMs);
    ASSERT_TRUE(back) << "the cat never came back" << context();
    EXPECT_LE(distanceToEdge(back->first.bounds, left, width), kAtEdgePx)
        << "the cat came back at x " << back->first.bounds.x() << ", not from the " << (left ? "left" : "right")
        << " edge";
    const auto line = waitForSpeech(kPhoneTimeoutLine, kActMs);
    ASSERT_TRUE(line) << "no time-out line \"" << kPhoneTimeoutLine << "\"; said: " << spokenLine().value_or("nothing")
                      << relayLog() << context();
    const double after = std::chrono::duration<double>(*line - back->second).count();
    EXPECT_GE(after, kTimeoutLineEarliest) << "the line came with the cat, not 2.1 s into its walk back";
    EXPECT_LE(after, kTimeoutLineLatest) << "the line came late";
}

TEST_F(Trips, TheTraysDrinkButtonSendsADrankEventToTheRelay) {
    PRESENCE_PREPARED();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const auto appId = waitUntilJoined();
    ASSERT_TRUE(appId);
    const auto frame = openPopover(*registered, Closed::longAgo);
    ASSERT_TRUE(frame) << "the popover did not open" << context();
    const auto drink = control(startingWith(kQuickDrink), *frame);
    ASSERT_TRUE(drink) << "no drink button" << context();
    ASSERT_TRUE(press(*drink));
    EXPECT_TRUE(until([&] {
        return std::ranges::any_of(relay_->events(), [&](const nlohmann::json& e) {
            return e.value("type", "") == "drank" && e.value("deviceId", "") == *appId;
        });
    })) << relay_->events().size() << " events at the relay, no drink" << context();
    if (popover()) closePopover();
}

// ---- erase

class Erase : public PresenceTravel {
protected:
    Start start() const override { return {.joined = true, .petAtPhone = true}; }
};

TEST_F(Erase, AClockSkewKeepsTheIdentityAndAnAcceptedDeletionWipesItAndBringsTheCatHome) {
    PRESENCE_PREPARED();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    ASSERT_TRUE(waitUntilJoined());
    ASSERT_TRUE(treeWithoutCat());
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    ASSERT_TRUE(pressInDen(*window, kSettingsRow));
    ASSERT_TRUE(pressInDen(*window, kMoreTab));

    // The relay's clock disagrees: nothing is deleted, and the row says to try again.
    relay_->answerAccountDeletion(401, {{"error", "clock_skew"}});
    ASSERT_TRUE(eraseAccount(*window));
    EXPECT_TRUE(until([&] { return denSays(kEraseFailed, window->frame); })) << "no " << kEraseFailed << context();
    EXPECT_EQ(relay_->accountDeletionCount(), 1U);
    EXPECT_EQ(storedIdentityKey(), seededKey_) << "the identity went with a refused deletion";

    // Accepted: no key is left in the keyring and the cat is home.
    ASSERT_TRUE(eraseAccount(*window));
    EXPECT_TRUE(until([&] { return denSays(kErased, window->frame); })) << "no " << kErased << context();
    EXPECT_TRUE(relay_->accountDeleted());
    EXPECT_TRUE(until([&] { return storedIdentityKey() == "none" && !storedDeviceKey(); }))
        << "a key stayed in the keyring: identity " << storedIdentityKey() << ", device key " << storedDeviceKey();
    EXPECT_TRUE(until([&] {
        const auto picture = shot();
        return picture && findPet(*picture);
    })) << "the cat did not come home" << context();
}

}  // namespace
