// The white-lily easter egg end to end: the real lumaro with a panel's tray on the
// accessibility desktop, joined to an account at the loopback server in this program (a
// keyring of its own) with fish in its wallet. The den's accessories shelf shows the lily
// tile; pressed, it opens the lily panel. Its one-fish exchange is a show: the pet
// confiscates the lily and nothing reaches the server. The vase dodges the pointer three
// times, the pet offers the cat grass instead, and claiming it sets the pot out on the
// desktop beside the pet. Every wait is on a condition: the app's stored record first (and
// the server's), then the accessibility tree, then the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/PresenceDesktop.hpp"
#include "e2e/RootShot.hpp"
#include "support/LoopbackRelay.hpp"
#include "support/SecretWatch.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new nappaw::testing::SecretWatchEnvironment);

// The den's accessories row, the lily's tile and panel, and what they say along the story.
constexpr const char* kAccessoriesRow = "桌面摆件";
constexpr const char* kLilyName = "白百合";
constexpr const char* kForSale = "1 颗小鱼干";
constexpr const char* kConfiscatedPrefix = "被 ";
constexpr const char* kConfiscatedSuffix = " 没收了";
constexpr const char* kOffer = "换一盆猫草吧";
constexpr const char* kSwapped = "已换成猫草";
constexpr const char* kBuy = "用 1 颗换";
constexpr const char* kNotForSale = "不卖";
constexpr const char* kClaim = "那换一盆猫草吧（免费）";
constexpr const char* kClaimedLine = "猫草换好了，已经摆到桌边。";
constexpr const char* kCatGrassName = "猫草";
// An accessory on the desktop, as the world tells a screen reader.
constexpr const char* kDesktopProp = "摆件";
// The fish the server holds for the account.
constexpr std::int64_t kEarned = 40;

// The lily's record, in the app group's suite, and the desk's, in the standard one.
constexpr const char* kStageKey = "easterEgg.whiteLily.stage.v1";
constexpr const char* kDodgesKey = "easterEgg.whiteLily.dodges.v1";
constexpr const char* kAccessoriesKey = "mac.props.accessories.v1";
constexpr const char* kCatGrassID = "catgrass";
constexpr std::int64_t kConfiscated = 1, kOffered = 3, kClaimed = 4;

// The panel's card: its padding around the stage (vertically centred), the stage's size and
// where the vase stands at first, in stage points (one pixel per point here).
constexpr int kCardPaddingPt = 16;
constexpr double kStageWidthPt = 176, kStageHeightPt = 112;
constexpr QPointF kVaseHome{88, 66};
// The narrowest panel: padding, stage, gap, the narrowest column.
constexpr int kPanelMinWidth = 2 * kCardPaddingPt + 176 + 14 + 180;
// Where the vase may flee to (stage points), in the order a tie is decided, and how far from
// where it stands a spot must lie.
constexpr std::array<QPointF, 5> kDodgeSpots{{{42, 68}, {134, 68}, {52, 56}, {124, 56}, {88, 74}}};
constexpr double kDodgeMinTravelPt = 36;
// The dodges it takes to give the lily up.
constexpr int kDodgesToOffer = 3;
// A dodge re-arms a moment after the last: a look at the record this long after the pointer
// came finds a taken dodge there; else the pointer comes again.
constexpr int kDodgeLookMs = 1500;

// The cat grass on the desktop: its size, and where an accessory without a saved place
// stands (normalized X of the canvas, on the ground line 14 pt above the bottom).
constexpr double kCatGrassWidthPt = 78, kCatGrassHeightPt = 74;
constexpr double kCatGrassX = 0.27;
constexpr double kGroundInsetPt = 14;
// Its leaves' green: at least this many such pixels in its place (the cat may stand in
// front of part of it); before, next to none.
constexpr int kGrassPixels = 200;
constexpr int kNoGrassPixels = 10;
// How far the accessory's element may reach past its place (rounding of the canvas).
constexpr int kPlaceSlackPx = 3;
bool isGrassGreen(QRgb p) { return qGreen(p) >= 96 && qGreen(p) > qRed(p) + 24 && qGreen(p) > qBlue(p) + 48; }

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The spot the vase flees to from the pointer at `pointer` while it stands at `vase`: of the
// spots far enough from it, the farthest from the pointer, the first of a tie.
QPointF fleeSpot(QPointF vase, QPointF pointer) {
    const auto distance = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    std::optional<QPointF> best;
    for (const QPointF& spot : kDodgeSpots) {
        if (distance(spot, vase) <= kDodgeMinTravelPt) continue;
        if (!best || distance(spot, pointer) > distance(*best, pointer)) best = spot;
    }
    return *best;
}

class LilyStory : public PresenceDen {
protected:
    Start start() const override { return {.joined = true, .petAtPhone = false, .phoneRegistered = false}; }

    nlohmann::json initialDefaults() const override { return {{"lumaro.mac.onboardingCompleted.v1", true}}; }

    bool beforeAppStarts() override {
        const bool ok = PresenceDen::beforeAppStarts();
        relay_->setFishEarned(kEarned);
        return ok;
    }

    bool walletAsked() const {
        return std::ranges::any_of(relay_->requests(), [](const auto& r) {
            return r.method == "GET" && r.target.substr(0, r.target.find('?')) == "/v1/fish";
        });
    }

    // The app group's suite, where the lily's record is kept.
    nlohmann::json appGroup() {
        return readJson(lumaro->home() / "config" / "lumaro" / (std::string(LUMARO_APP_GROUP_NAME) + ".json"));
    }
    std::optional<std::int64_t> storedInteger(const char* key) {
        const auto suite = appGroup();
        if (!suite.is_object() || !suite.contains(key) || !suite[key].is_number_integer()) return std::nullopt;
        return suite[key].get<std::int64_t>();
    }
    bool lilyRecord(std::int64_t stage, std::optional<std::int64_t> dodges) {
        return storedInteger(kStageKey) == stage && storedInteger(kDodgesKey) == dodges;
    }
    bool catGrassOnTheDesk() {
        const auto standard = standardDefaults(lumaro->home());
        if (!standard.is_object() || !standard.contains(kAccessoriesKey) || !standard[kAccessoriesKey].is_array())
            return false;
        const auto& ids = standard[kAccessoriesKey];
        return std::find(ids.begin(), ids.end(), kCatGrassID) != ids.end();
    }
    std::string records() {
        return "\napp group: " + appGroup().dump() + "\nstandard: " + standardDefaults(lumaro->home()).dump();
    }

    // The lily's tile (the panel carries no subtitle) while its subtitle passes `subtitle`.
    std::optional<Control> tile(const std::function<bool(const std::string&)>& subtitle) {
        std::optional<Control> found;
        until([&] {
            found = showingControl(lumaro->pid(), named(kLilyName),
                                   [&](const Control& c) { return subtitle(c.description); });
            return found.has_value();
        });
        return found;
    }
    // The lily panel: the widest showing element of its name.
    std::optional<QRect> panel() {
        std::optional<Control> found;
        until([&] {
            found = showingControl(lumaro->pid(), named(kLilyName),
                                   [&](const Control& c) { return c.extents.width() >= kPanelMinWidth; });
            return found.has_value();
        });
        return found ? std::optional<QRect>(found->extents) : std::nullopt;
    }
    // The panel opens under the shelf, maybe below the den's fold: the den's page is scrolled
    // down by the wheel, as a person would, until the whole panel shows.
    std::optional<QRect> panelInView(const XWindowInfo& den) {
        std::optional<QRect> shown = panel();
        const QPoint over(den.frame.center().x() + den.frame.width() / 4, den.frame.center().y());
        until([&] {
            if (!shown || den.frame.contains(*shown)) return true;
            const bool wheeled = desktop.xdotool({QStringLiteral("mousemove"), QString::number(over.x()),
                                                  QString::number(over.y()), QStringLiteral("click"),
                                                  QStringLiteral("5")});
            shown = panel();
            return !wheeled;
        });
        return shown && den.frame.contains(*shown) ? shown : std::nullopt;
    }
    // Every showing element of the lily's name, with its subtitle and place, for a failure.
    std::string lilies() {
        std::string out;
        for (const auto& c : showingControls(lumaro->pid(), named(kLilyName)))
            out += " [" + c.description + " " + text(c.extents) + "]";
        return out;
    }
    // A stage point of the panel on the screen.
    static QPoint onScreen(const QRect& panel, QPointF stagePoint) {
        const double top = panel.y() + (panel.height() - kStageHeightPt) / 2;
        return {static_cast<int>(std::lround(panel.x() + kCardPaddingPt + stagePoint.x())),
                static_cast<int>(std::lround(top + stagePoint.y()))};
    }
    bool pointerTo(QPoint at) {
        return desktop.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }

    // The pointer goes for the vase where it stands until the record shows the dodge taken
    // (`done`): a dodge right after the last one is not taken, and the pointer, resting,
    // asks nothing more, so it leaves the stage and comes again.
    bool reachForVase(const QRect& panel, QPointF vase, const std::function<bool()>& done) {
        // Beside the stage, in the panel's column: off the stage, near nothing.
        const QPoint aside(panel.x() + kCardPaddingPt + static_cast<int>(kStageWidthPt) + 40, panel.center().y());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!pointerTo(aside) || !pointerTo(onScreen(panel, vase))) return false;
            if (until(done, kDodgeLookMs)) return true;
        }
        return false;
    }

    // The world's window: the app's largest window other than the den.
    std::optional<QRect> canvas() {
        std::optional<QRect> best;
        for (const auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(lumaro->pid()))) {
            if (w.title == kDenTitle) continue;
            const auto area = [](const QRect& r) { return static_cast<long>(r.width()) * r.height(); };
            if (!best || area(w.frame) > area(*best)) best = w.frame;
        }
        return best;
    }
    // Where the cat grass stands on the screen: an accessory at its default place.
    static QRect catGrassPlace(const QRect& canvas) {
        const double m = kCatGrassWidthPt / 2 + 8;
        const double centre = std::clamp(kCatGrassX * canvas.width(), m, std::max(m, canvas.width() - m));
        const double bottom = std::max(canvas.height() - kGroundInsetPt, 120.0);
        return QRectF(canvas.x() + centre - kCatGrassWidthPt / 2, canvas.y() + bottom - kCatGrassHeightPt,
                      kCatGrassWidthPt, kCatGrassHeightPt)
            .toAlignedRect();
    }
    int grassPixels(const QImage& shot, const QRect& place) {
        const QRect area = place.adjusted(-2, -2, 2, 2).intersected(shot.rect());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) count += isGrassGreen(shot.pixel(x, y)) ? 1 : 0;
        return count;
    }
};

TEST_F(LilyStory, BuyingTheLilyThreeDodgesAndTheClaimSetTheCatGrassOnTheDesktop) {
    if (IsSkipped() || HasFatalFailure()) return;
    if (!prepared_ && desktop.missingProgram()) GTEST_SKIP() << setupFailure_;
    ASSERT_TRUE(prepared_) << setupFailure_;

    // The wallet asked the server first: the den shows its fish.
    ASSERT_TRUE(until([&] { return walletAsked(); }, kStartMs)) << relayLog() << context();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    const std::string capsule = std::to_string(kEarned) + " · ";
    ASSERT_TRUE(control(startingWith(capsule), window->frame)) << "the den shows no " << capsule << context();

    // No cat grass on the desktop yet.
    EXPECT_FALSE(showingControl(lumaro->pid(), startingWith(kDesktopProp))) << "an accessory stands already";
    const auto world = canvas();
    ASSERT_TRUE(world) << "no world window" << context();
    const QRect place = catGrassPlace(*world);
    ASSERT_FALSE(window->frame.intersects(place)) << "the den hides the cat grass's place " << text(place);
    const auto before = camera_->shot();
    ASSERT_TRUE(before);
    ASSERT_LE(grassPixels(*before, place), kNoGrassPixels)
        << "green where the cat grass will stand: " << keep(*before, "lily-before");

    // The accessories shelf ends with the lily, for one fish; pressed, its panel opens.
    const auto row = control(startingWith(kAccessoriesRow), window->frame);
    ASSERT_TRUE(row) << "no accessories row" << context();
    ASSERT_TRUE(press(*row));
    const auto forSale = tile([](const std::string& s) { return s == kForSale; });
    ASSERT_TRUE(forSale) << "no lily tile for " << kForSale << context();
    ASSERT_TRUE(press(*forSale));
    auto lily = panelInView(*window);
    ASSERT_TRUE(lily) << "the lily panel did not open" << lilies() << " den " << text(window->frame) << context();
    const std::string balance = std::to_string(kEarned) + " 颗小鱼干";
    EXPECT_TRUE(control(named(balance), *lily)) << "the panel shows no " << balance << context();

    // The exchange: the record says confiscated, the server heard of no spend, and the
    // balance is whole again once the fish flew back.
    const auto buy = control(named(kBuy), *lily);
    ASSERT_TRUE(buy) << "no " << kBuy << context();
    ASSERT_TRUE(press(*buy));
    ASSERT_TRUE(until([&] { return lilyRecord(kConfiscated, 0); })) << records();
    EXPECT_TRUE(relay_->fishSpends().empty()) << relayLog();
    ASSERT_TRUE(control(named(kNotForSale), *lily)) << "no " << kNotForSale << context();
    EXPECT_TRUE(tile([](const std::string& s) {
        return s.starts_with(kConfiscatedPrefix) && s.ends_with(kConfiscatedSuffix);
    })) << "the tile does not say the lily was confiscated" << context();
    EXPECT_TRUE(control(named(balance), *lily)) << "the panel's balance is not " << balance << " again" << context();

    // The vase dodges the pointer; the third dodge gives the lily up.
    QPointF vase = kVaseHome;
    for (int dodge = 1; dodge <= kDodgesToOffer; ++dodge) {
        lily = panelInView(*window);
        ASSERT_TRUE(lily);
        const bool last = dodge == kDodgesToOffer;
        const auto taken = [&] {
            return last ? lilyRecord(kOffered, std::nullopt) : lilyRecord(kConfiscated, dodge);
        };
        ASSERT_TRUE(reachForVase(*lily, vase, taken)) << "dodge " << dodge << " was not taken" << records() << context();
        vase = fleeSpot(vase, vase);
    }
    // The pot slides in and the safety reminder makes the card taller: the button is looked
    // for by its name alone.
    const auto claim = control(named(kClaim));
    ASSERT_TRUE(claim) << "no " << kClaim << context();
    EXPECT_TRUE(tile([](const std::string& s) { return s == kOffer; })) << context();

    // The claim: recorded, the pot on the desk, the den says so, and it stands on the desktop.
    ASSERT_TRUE(press(*claim));
    ASSERT_TRUE(until([&] { return lilyRecord(kClaimed, std::nullopt) && catGrassOnTheDesk(); })) << records();
    EXPECT_TRUE(until([&] { return denSays(kClaimedLine, window->frame); })) << "the den did not say " << kClaimedLine
                                                                             << context();
    EXPECT_TRUE(tile([](const std::string& s) { return s == kSwapped; })) << context();
    EXPECT_TRUE(control(named(kCatGrassName))) << "no cat grass on the shelf" << context();
    const auto prop = control(startingWith(kDesktopProp));
    EXPECT_TRUE(prop && place.adjusted(-kPlaceSlackPx, -kPlaceSlackPx, kPlaceSlackPx, kPlaceSlackPx).contains(prop->extents))
        << "no accessory on the desktop at " << text(place) << ": " << (prop ? text(prop->extents) : "none") << context();
    std::optional<QImage> after;
    EXPECT_TRUE(until([&] { return (after = camera_->shot()) && grassPixels(*after, place) >= kGrassPixels; }))
        << "no cat grass at " << text(place) << ": " << (after ? keep(*after, "lily-after") : std::string("no shot"))
        << context();
    EXPECT_TRUE(relay_->fishSpends().empty()) << relayLog();
    EXPECT_EQ(relay_->fishSpendable(), kEarned);
}

}  // namespace
