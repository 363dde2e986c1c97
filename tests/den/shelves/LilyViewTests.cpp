// The white-lily tile and panel, offscreen: what each stage draws, the vase's sway on the
// tile, and the story driven through the widgets (buy, three dodges of the pointer, claim)
// in virtual time over a memory suite.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "paper/PaperViewFixture.hpp"
#include "base/Defaults.hpp"
#include "den/shelves/view/MacLilyEasterEggPanel.hpp"
#include "den/shelves/view/MacLilyShelfTile.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw::testing {
namespace {

using Stage = LilyEasterEggStage;

// Paints two flat-coloured pictures into a temporary folder, so that a single sampled pixel tells
// whether the lily, the cat grass or the paper was drawn. The fixture feeds them to the tile and
// the panel, seeds the suite with a stage and records what the panel reports through its
// callbacks. Tests then click or move the pointer, advance the loop by hand and read back texts,
// story state, stored values and pixels. Sampled points come from laid-out rectangles, so a widget
// is given its size before it is rendered.
const QColor kLilyInk(200, 20, 40);
const QColor kGrassInk(20, 160, 40);

// GoogleTest builds a new fixture for each test, so the suite, the counters and the recorded calls
// start fresh. The panel's callbacks capture this, so a panel must not outlive the fixture; the
// tests keep theirs in locals.
class LilyView : public PaperViewTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no pixel check runs
        // without its pictures.
        ASSERT_TRUE(dir.isValid());
        QImage lily(100, 64, QImage::Format_ARGB32);  // wide: on the tile it reaches the corner
        lily.fill(kLilyInk);
        ASSERT_TRUE(lily.save(dir.filePath("MacPropLily.png")));
        QImage grass(64, 64, QImage::Format_ARGB32);
        grass.fill(kGrassInk);
        ASSERT_TRUE(grass.save(dir.filePath("MacPropCatGrass.png")));
        bundle = std::make_unique<DirectoryResourceFolder>(dir.path().toStdString());
    }

    // Gives the suite and the inputs the same stage, then builds, sizes and shows the panel. The
    // setStage callback just records what it is told and hands no new inputs back, so later
    // changes on screen come from the panel's own story.
    std::unique_ptr<MacLilyEasterEggPanel> panel(Stage stage, std::int64_t balance = 5,
                                                 const ResourceFolder* pictures = nullptr) {
        suite.setInteger(kLilyEasterEggStageKey, rawValue(stage));
        MacLilyEasterEggPanelInputs inputs;
        inputs.stage = stage;
        // The helper does not write the dodges key, so this is whatever the suite gives for it,
        // normally for an unset key.
        inputs.storedDodges = suite.integer(kLilyEasterEggDodgesKey);
        inputs.setStage = [this](Stage s) { ownerStages.push_back(s); };
        inputs.petName = "Mimi";
        inputs.realFishBalance = balance;
        inputs.onClaimCatGrass = [this] { ++claims; };
        inputs.onPlaceCatGrass = [this] { ++places; };
        inputs.onPreviewLine = [this](const std::string& line) { lines.push_back(line); };
        inputs.playCue = [this](MacHapticCue cue) { cues.push_back(cue); };
        // The bundle is a member, which C++ does not allow in a default argument, so null stands
        // for it and is replaced here.
        auto p = std::make_unique<MacLilyEasterEggPanel>(loop, suite, std::move(inputs),
                                                         environment(pictures ? pictures : bundle.get()));
        // The height follows from the width, and the stage and vase rectangles read by the tests
        // follow from both.
        p->resize(560, p->heightForWidth(560));
        // Qt reports a child as not visible until its window is shown, so the isVisible checks on
        // pills and buttons depend on this.
        p->show();
        return p;
    }

    // Moves the pointer over the stage point `at` (stage coordinates).
    static void hover(MacLilyEasterEggPanel& p, Point at) {
        // Stage points start at the stage's top left corner, so its offset in the panel is added:
        // x = 88 lands at stage.left() + 88.
        const QRectF stage = p.stageRect();
        move(p, QPointF(stage.left() + at.x, stage.top() + at.y));
    }
    static void move(QWidget& w, QPointF at) {
        // The event goes straight to the widget and is handled before sendEvent returns, so a test
        // can check the story on the next line without a real pointer.
        QMouseEvent event(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }

    // Declared before the bundle, so it is destroyed after it and the folder outlasts the object
    // that reads from it.
    QTemporaryDir dir;
    std::unique_ptr<DirectoryResourceFolder> bundle;
    MemoryDefaults suite;
    std::vector<Stage> ownerStages;
    std::vector<std::string> lines;
    std::vector<MacHapticCue> cues;
    int claims = 0;
    int places = 0;
};

// ---- Tile ----

struct TileCase {
    Stage stage;
    const char* subtitle;
    // True expects a price of 1 in the corner and no badge text; false expects a price of 0 and
    // the badge.
    bool price;
    double opacity;
};

TEST_F(LilyView, TheTileFollowsTheStage) {
    const std::vector<TileCase> cases{
        {Stage::initial, "1 颗小鱼干", true, 1.0},
        {Stage::confiscatedFirst, "被 Zodu 没收了", false, 0.78},
        {Stage::confiscatedSecond, "被 Zodu 没收了", false, 0.78},
        {Stage::offerCatGrass, "换一盆猫草吧", false, 0.78},
        {Stage::claimed, "已换成猫草", false, 0.78},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(rawValue(c.stage)));
        // The name passed here is the one expected in the confiscated subtitles.
        MacLilyShelfTile tile(c.stage, false, 116, "Zodu", {}, environment(bundle.get()), {});
        tile.resize(160, tile.heightForWidth(160));
        EXPECT_EQ(tile.card().values().title, "白百合");
        EXPECT_EQ(tile.card().values().subtitle, c.subtitle);
        EXPECT_EQ(tile.card().values().price, c.price ? 1 : 0);
        EXPECT_EQ(tile.badgeText(), c.price ? "" : "没收了");
        EXPECT_DOUBLE_EQ(tile.vaseOpacity(), c.opacity);
        // The vase is drawn by the tile, inside the paper tile, at its opacity.
        ASSERT_TRUE(tile.hasVasePicture());
        const QImage image = renderPaperWidget(tile);
        const QPoint centre = tile.vaseRect().center().toPoint();
        // Sampled at the middle of the vase, this is also the reference colour for the badge check
        // below.
        const QColor drawn = image.pixelColor(centre);
        // The corner's price or badge stays over the vase.
        if (c.price) {
            // The wide picture lies under the corner too, so a colour far from the lily's shows
            // that the price was painted after the vase.
            const QColor corner = image.pixelColor(tile.card().cornerRect().center().toPoint());
            EXPECT_GT(paperColourDistance(corner, kLilyInk), 40);
        } else {
            const QRectF badge = tile.badgeRect();
            ASSERT_FALSE(badge.isEmpty());
            // Four points in from the left end, halfway down. The next assertion makes sure that
            // the vase lies beneath, so a difference from the vase's middle comes from the badge.
            const QPointF inBadge(badge.left() + 4, badge.center().y());
            ASSERT_TRUE(tile.vaseRect().contains(inBadge));
            const QColor tinted = image.pixelColor(inBadge.toPoint());
            EXPECT_GT(paperColourDistance(tinted, drawn), 5);
        }
        if (c.opacity == 1.0) {
            EXPECT_LE(paperColourDistance(drawn, kLilyInk), 3);
        } else {
            // At 0.78 the paper shows through, so the pure colour must be gone. The lily's red
            // exceeds its green by 180, and 0.78 of that is about 140, which leaves room above the
            // 60 asked for below.
            EXPECT_GT(paperColourDistance(drawn, kLilyInk), 3);
            EXPECT_GT(drawn.red(), drawn.green() + 60);  // still the lily, seen through
        }
    }
}

TEST_F(LilyView, WithoutTheLilyPictureTheTileShowsOnlyPaper) {
    QTemporaryDir empty;
    DirectoryResourceFolder nothing(empty.path().toStdString());
    MacLilyShelfTile tile(Stage::initial, false, 116, "Mimi", {}, environment(&nothing), {});
    tile.resize(160, tile.heightForWidth(160));
    EXPECT_FALSE(tile.hasVasePicture());
    // Without a picture the rectangle is empty, so nothing is laid out for the vase and its usual
    // place shows the taupe paper.
    EXPECT_TRUE(tile.vaseRect().isEmpty());
    const QImage image = renderPaperWidget(tile);
    const QPointF centre = tile.card().artTileRect().center();
    EXPECT_LE(paperColourDistance(image.pixelColor(centre.toPoint()), paperColor(PaperInk::taupe)), 12);
}

TEST_F(LilyView, TheTileVaseSwaysOnHoverAndIdleButNotOnceClaimed) {
    // Declared before the tile, whose callback holds a reference to it.
    bool tapped = false;
    MacLilyShelfTile tile(Stage::initial, false, 116, "Mimi", [&] { tapped = true; }, environment(bundle.get()), {});
    tile.resize(160, tile.heightForWidth(160));
    tile.show();
    QEvent enter(QEvent::Enter);
    // Enter and leave are sent to the card inside the tile, since that is where the hover is
    // picked up.
    QApplication::sendEvent(&tile.card(), &enter);
    loop.advance(0.2);
    EXPECT_LT(tile.vaseTiltDegrees(), -1);  // to the left, on its spring
    // By now 1.7 seconds have passed and the spring has come to rest.
    loop.advance(1.5);
    EXPECT_NEAR(tile.vaseTiltDegrees(), 0, 0.05);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile.card(), &leave);
    // This brings the clock to 0.2 + 1.5 + 6.5 = 8.2 seconds, which is 0.2 seconds into the idle
    // nudge that starts at 8.
    loop.advance(8 - 1.7 + 0.2);
    EXPECT_GT(tile.vaseTiltDegrees(), 1);  // the idle nudge to the right
    loop.advance(2);

    tile.setTile(Stage::claimed, true, 116, "Mimi");
    // Zero at once, before time moves: claiming does not leave an old swing to run out.
    EXPECT_DOUBLE_EQ(tile.vaseTiltDegrees(), 0);
    QApplication::sendEvent(&tile.card(), &enter);
    loop.advance(0.2);
    EXPECT_DOUBLE_EQ(tile.vaseTiltDegrees(), 0);
    // Nine seconds is longer than the 8 second idle wait seen above.
    loop.advance(9);
    EXPECT_DOUBLE_EQ(tile.vaseTiltDegrees(), 0);
    // A claimed tile stands still but still passes its taps on.
    tile.card().click();
    EXPECT_TRUE(tapped);
}

TEST_F(LilyView, UnderReduceMotionTheTileVaseStaysUpright) {
    // Set before the tile is built, so this covers the setting as found at the start. A switch
    // made later is covered for the panel in ReduceMotionSwitchedOnReachesTheStory.
    reduceMotion.set(true);
    MacLilyShelfTile tile(Stage::initial, false, 116, "Mimi", {}, environment(bundle.get()), {});
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&tile.card(), &enter);
    loop.advance(0.2);
    EXPECT_DOUBLE_EQ(tile.vaseTiltDegrees(), 0);
    loop.advance(9);
    EXPECT_DOUBLE_EQ(tile.vaseTiltDegrees(), 0);
}

// ---- Panel ----

TEST_F(LilyView, AFreshPanelOffersTheLilyForOneFish) {
    auto p = panel(Stage::initial);
    EXPECT_TRUE(p->pricePill().isVisible());
    EXPECT_EQ(p->pricePill().value().amount, 1);
    EXPECT_EQ(p->balancePill().value().amount, 5);
    // The list is compared whole, so an extra, missing or reordered line fails too. Its last entry
    // is the button's caption.
    EXPECT_EQ(p->columnTexts(),
              (QStringList{"白百合", "插在粗陶瓶里的白百合，标价 1 颗小鱼干。", "用 1 颗换"}));
    EXPECT_TRUE(p->mainButton().isVisible());
    const QImage image = renderPaperWidget(*p);
    EXPECT_LE(paperColourDistance(image.pixelColor(p->vaseRect().center().toPoint()), kLilyInk), 3);
    // The card is honey around the stage.
    EXPECT_LE(paperColourDistance(image.pixelColor(8, p->height() / 2), paperColor(PaperInk::honey)), 3);
}

TEST_F(LilyView, TheBalanceNeverShowsBelowZero) {
    auto p = panel(Stage::initial, 0);
    // Buying takes 1 off the shown balance, as in 5 to 4 in the whole story below. From 0 that
    // would give -1, and the pill must stay at 0.
    p->mainButton().click();
    EXPECT_EQ(p->balancePill().value().amount, 0);
}

TEST_F(LilyView, ReduceMotionSwitchedOnReachesTheStory) {
    auto p = panel(Stage::initial);
    // The helper leaves the reduceMotion input alone, so the value found in the story must have
    // come from this switch, made after the panel was built.
    reduceMotion.set(true);
    EXPECT_TRUE(p->story().inputs().reduceMotion);
}

TEST_F(LilyView, PanelTextsPerStage) {
    struct Case {
        Stage stage;
        QStringList texts;
        bool price;
    };
    const std::vector<Case> cases{
        {Stage::confiscatedSecond,
         {"白百合", "没收了", "百合对猫有毒，花瓣花粉都不行。Mimi 刚才把花瓶拨到桌下了。", "不卖"},
         false},
        {Stage::offerCatGrass,
         {"白百合", "没收了", "真不卖。就算你养的是 Zodu，Mimi 来串门也会闻到。",
          "现实里家里有猫，也要离百合远一点。", "那换一盆猫草吧（免费）"},
         false},
        {Stage::claimed,
         {"白百合", "没收了", "百合对猫有毒，花瓣花粉都不行。给你换成安全的猫草了。",
          "现实里家里有猫，也要离百合远一点。", "摆到桌边"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(rawValue(c.stage)));
        // A new panel for each row; the helper overwrites the stage left in the shared suite by
        // the row before.
        auto p = panel(c.stage);
        EXPECT_EQ(p->columnTexts(), c.texts);
        EXPECT_EQ(p->pricePill().isVisible(), c.price);
        const QImage image = renderPaperWidget(*p);
        // From the offer on, the cat grass takes the vase's place: the vase rectangle is empty and
        // the middle of the grass rectangle has the grass colour.
        if (isOfferOrClaimed(c.stage)) {
            EXPECT_TRUE(p->vaseRect().isEmpty());
            EXPECT_LE(paperColourDistance(image.pixelColor(p->catGrassRect().center().toPoint()), kGrassInk), 3);
        } else {
            EXPECT_LE(paperColourDistance(image.pixelColor(p->vaseRect().center().toPoint()), kLilyInk), 3);
        }
    }
}

TEST_F(LilyView, AnOwnerHandingNewInputsFromInsideTheClaimIsSafe) {
    auto p = panel(Stage::offerCatGrass);
    // As the den does: the claim places the pot, and the desk's change hands the panel new
    // inputs, replacing the callback while it runs; the callback goes on with what it holds.
    MacLilyEasterEggPanelInputs inputs = p->inputs();
    // The text is captured by value and so lives inside the callback. If setInputs destroyed the
    // callback while it runs, the push_back after it would read freed memory.
    inputs.onClaimCatGrass = [this, panel = p.get(), line = std::string("猫草换好了，已经摆到桌边。")] {
        panel->setInputs(panel->inputs());
        lines.push_back(line);
    };
    p->setInputs(std::move(inputs));
    p->mainButton().click();
    // Preview lines land in the same list, so the exact match also shows that the click itself
    // adds no other line.
    EXPECT_EQ(lines, std::vector<std::string>{"猫草换好了，已经摆到桌边。"});
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), rawValue(Stage::claimed));
}

TEST_F(LilyView, ClaimedWithNoRoomShowsTheStatusOnly) {
    auto p = panel(Stage::claimed);
    MacLilyEasterEggPanelInputs inputs = p->inputs();
    // With no room for another accessory there is nothing to press: both buttons go, and the
    // column ends in a status text instead of a caption.
    inputs.canAddAccessory = false;
    p->setInputs(inputs);
    EXPECT_FALSE(p->mainButton().isVisible());
    EXPECT_FALSE(p->placeButton().isVisible());
    EXPECT_EQ(p->columnTexts().back(), "已换猫草");
}

TEST_F(LilyView, MissingPicturesLeaveTheirLayersOut) {
    QTemporaryDir empty;
    DirectoryResourceFolder nothing(empty.path().toStdString());
    auto p = panel(Stage::confiscatedFirst, 5, &nothing);
    EXPECT_TRUE(p->vaseRect().isEmpty());
    const QImage image = renderPaperWidget(*p);
    const QRectF stage = p->stageRect();
    // The same stage point is sampled here and hovered below, so the paper is bare exactly where
    // the dodge is counted.
    EXPECT_LE(paperColourDistance(image.pixelColor(QPointF(stage.left() + 88, stage.top() + 66).toPoint()),
                                  paperColor(PaperInk::taupe)),
              3);
    // Hover dodges still count without a vase to see.
    hover(*p, Point{88, 66});
    // The hit test cannot rest on vaseRect, which is empty here; the story's own vase position has
    // to decide.
    EXPECT_EQ(p->story().state().value().dodgeCount, 1);
}

TEST_F(LilyView, TheWholeStoryThroughTheWidgets) {
    auto p = panel(Stage::initial);

    // Buy: the fish flies, the vase falls, the fish comes back.
    p->mainButton().click();
    // The owner hears of the new stage at the click, before the animation has begun to play.
    EXPECT_EQ(ownerStages, std::vector<Stage>{Stage::confiscatedFirst});
    EXPECT_EQ(p->balancePill().value().amount, 4);
    // The button is locked while the fish is under way, so a second click cannot buy again.
    EXPECT_FALSE(p->mainButton().isEnabled());
    EXPECT_TRUE(p->pricePill().isVisible());
    loop.advance(0.2);
    EXPECT_TRUE(p->shownState().showFlyingFish);
    // The story holds where the fish is going, and shownState holds what is drawn now. Two tenths
    // of a second in, the two must still differ.
    const Size midFlight = p->shownState().flyingFishOffset;
    const Size target = p->story().state().value().flyingFishOffset;
    EXPECT_NE(midFlight, target);  // drawn on its way, not jumped
    // At 3.7 seconds in total the beat is over: the fish is back, 4 has become 5 again, and the
    // price has made way for the refusal.
    loop.advance(3.5);
    EXPECT_EQ(p->balancePill().value().amount, 5);
    EXPECT_FALSE(p->pricePill().isVisible());
    EXPECT_TRUE(p->mainButton().isEnabled());
    EXPECT_EQ(p->mainButton().text(), "不卖");
    EXPECT_EQ(lines.size(), 1u);

    // Three grabs at the vase: it flees twice, and the third brings the cat grass.
    for (int i = 0; i < 3; ++i) {
        // Read afresh on every pass, because the vase moves after a grab. Its present place is its
        // centre plus its offset, and aiming at the old spot could miss it.
        const LilyPanelState s = p->story().state().value();
        hover(*p, Point{s.vaseCenter.x + s.vaseOffset.width, s.vaseCenter.y + s.vaseOffset.height});
        loop.advance(1);
        // Leaving the stage makes the next hover a new grab instead of a continuation of the last
        // one.
        move(*p, QPointF(p->width() - 2, 2));  // away, off the stage
    }
    EXPECT_EQ(ownerStages.back(), Stage::offerCatGrass);
    // The owner already has the new stage, but the visual stage and the caption follow later, so
    // time is given before they are checked.
    loop.advance(2);
    EXPECT_EQ(p->story().state().value().visualStage, Stage::offerCatGrass);
    EXPECT_EQ(p->mainButton().text(), "那换一盆猫草吧（免费）");
    EXPECT_EQ(lines.size(), 2u);

    // Claim.
    p->mainButton().click();
    EXPECT_EQ(ownerStages.back(), Stage::claimed);
    EXPECT_EQ(claims, 1);
    EXPECT_TRUE(p->story().state().value().flashDone);
    const QImage flash = renderPaperWidget(*p);
    // Sampled at the same point that is honey on a resting panel, so mint here is the flash of the
    // whole card. It is rendered before time moves on.
    EXPECT_LE(paperColourDistance(flash.pixelColor(8, p->height() / 2), paperColor(PaperInk::mint)), 3);
    loop.advance(2);
    EXPECT_FALSE(p->mainButton().isVisible());
    ASSERT_TRUE(p->placeButton().isVisible());
    p->placeButton().click();
    EXPECT_EQ(places, 1);
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), rawValue(Stage::claimed));
    // Other cues may have been played along the way, so the list is searched for this one instead
    // of being compared whole.
    EXPECT_NE(std::find(cues.begin(), cues.end(), MacHapticCue::drinkLogged), cues.end());
}

TEST_F(LilyView, AVaseTapDodgesToo) {
    auto p = panel(Stage::confiscatedFirst);
    const QPointF at = p->vaseRect().center();
    paperClick(*p, at);
    // A tap counts as one dodge, like a hover.
    EXPECT_EQ(p->story().state().value().dodgeCount, 1);
}

TEST_F(LilyView, HidingThePanelStopsItsBeat) {
    auto p = panel(Stage::initial);
    p->mainButton().click();
    EXPECT_TRUE(p->story().hasStoredTask());
    p->hide();
    // Five seconds is more than the 3.7 in which the story above plays this beat to its end, so a
    // task that survived the hiding would have had time to act.
    loop.advance(5);
    EXPECT_FALSE(p->story().hasStoredTask());
    // The purchase is stored even though its animation was cut short, so hiding the panel does not
    // undo the stage.
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), rawValue(Stage::confiscatedFirst));
}

}  // namespace
}  // namespace nappaw::testing
