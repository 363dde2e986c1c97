/*
 * Checks the festival event cards and the preview they start, by laying them out, reading pixels
 * and sending clicks. The cards in a test share the fixture's overlay, and a tap on a festival's
 * card writes the preview season there. Chip text and colour are then read back from cards that
 * were not tapped as well, since they follow the overlay and not the click. The last test puts a
 * decor layer on the same overlay and clock, to show that a tap reaches the desktop. Dates are set
 * with startOn before any card is made.
 */
#include <QWidget>

#include "den/shelves/view/MacFestivalEventCard.hpp"
#include "festivals/view/MacFestivalLayers.hpp"
#include "paper/PaperViewFixture.hpp"
#include "FestivalViewFixture.hpp"

namespace nappaw::testing {
namespace {

// Chip fills: gold while the card's festival is being previewed, cream otherwise.
const QColor kGold(255, 213, 140);
const QColor kCream(255, 244, 224);

// Status and active days are the same for any id, so the status text of one event can stand for
// that of the others in the tests below.
FishEventProgress festivalEvent(std::string id, bool withDates = true, bool withReward = true) {
    FishEventProgress event;
    event.id = std::move(id);
    event.kind = "festival";
    event.title = "节日";
    event.status = "active";
    event.activeDays = 2;
    if (withDates) {
        event.startDay = "2026-12-18";
        event.endDay = "2026-12-31";
    }
    if (withReward) event.rewardFish = 30;
    return event;
}

struct FestivalCards : FestivalViewTest {
    // Looks in the art map at call time, so a picture erased by a test is missing from later
    // lookups. An unknown name gives a null pixmap. The lambda holds the fixture's pointer and
    // must not outlive it.
    MacFestivalTeaserPictures teasers() {
        return [this](std::string_view name) {
            const auto it = art.find(name);
            return it == art.end() ? QPixmap() : QPixmap::fromImage(it->second);
        };
    }
    std::unique_ptr<MacFestivalEventCard> card(FishEventProgress event) {
        auto made = std::make_unique<MacFestivalEventCard>(std::move(event), *overlay, teasers());
        // The height depends on the width, so it is asked for at the same 300 that the tests pass
        // to layoutFor.
        made->resize(300, made->heightForWidth(300));
        made->show();
        return made;
    }
    // A pixel of the chip's capsule clear of its text.
    static QColor chipFill(MacFestivalEventCard& card) {
        const QRectF chip = card.layoutFor(card.width()).chip;
        return renderPaperWidget(card).pixelColor(QPointF(chip.left() + 5, chip.center().y()).toPoint());
    }
};

TEST_F(FestivalCards, ThePictureAndLinesFollowTheEvent) {
    // A day in June, outside both festivals, so the picture can come only from the event's id.
    startOn(festivalDay(2026, 6, 1));
    struct Case {
        const char* id;
        const char* picture;  // null: none
    } const cases[] = {
        {"event.xmas2026", "FestivalTeaserXmas"},
        {"event.cny2027", "FestivalTeaserCny"},
        {"event.newbie.zodu", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto shown = card(festivalEvent(c.id));
        const auto layout = shown->layoutFor(300);
        EXPECT_EQ(MacFestivalEventCard::teaserPictureName(c.id).has_value(), c.picture != nullptr);
        EXPECT_EQ(layout.picture.isEmpty(), c.picture == nullptr);
        if (c.picture) {
            // A margin of 14 on both sides leaves 300 - 28 = 272, and 272 * 9 / 16 = 153 keeps the
            // picture at 16:9.
            EXPECT_EQ(layout.picture, QRectF(14, 14, 272, 153));
            const QImage image = renderPaperWidget(*shown);
            EXPECT_LE(paperColourDistance(image.pixelColor(layout.picture.center().toPoint()),
                                          festivalArtColours().at(c.picture)),
                      6);
        }
        EXPECT_FALSE(layout.dateRange.isEmpty());
        EXPECT_FALSE(layout.reward.isEmpty());
        EXPECT_GT(layout.rule.top(), layout.reward.bottom());
        EXPECT_DOUBLE_EQ(layout.height, layout.rule.bottom() + 14);
    }
    // Without dates or a reward those lines go; the title and the chip stay.
    auto bare = card(festivalEvent("event.xmas2026", false, false));
    const auto layout = bare->layoutFor(300);
    EXPECT_TRUE(layout.dateRange.isEmpty());
    EXPECT_TRUE(layout.reward.isEmpty());
    EXPECT_FALSE(layout.title.isEmpty());
    EXPECT_FALSE(layout.chip.isEmpty());
    EXPECT_FALSE(bare->rewardLineText());
    // The reward text does not depend on the id, so an event named x serves for the expected line.
    EXPECT_EQ(*card(festivalEvent("event.cny2027"))->rewardLineText(),
              QString::fromStdString("奖励：" + *festivalEvent("x").rewardText()));

    // A missing teaser picture leaves no gap.
    art.erase("FestivalTeaserCny");
    EXPECT_TRUE(card(festivalEvent("event.cny2027"))->layoutFor(300).picture.isEmpty());
}

TEST_F(FestivalCards, TapsMoveThePreviewBetweenFestivals) {
    startOn(festivalDay(2026, 6, 1));
    auto xmas = card(festivalEvent("event.xmas2026"));
    // A second Christmas id: both cards stand for the same season, so a tap on one must light the
    // other too.
    auto xmasToo = card(festivalEvent("event.xmas-gifts"));
    auto cny = card(festivalEvent("event.cny2027"));
    auto other = card(festivalEvent("event.newbie.zodu"));
    const QString status = QString::fromStdString(festivalEvent("x").statusText());
    const QString previewing = QString::fromUtf8("小窝预览中");
    // Hits 6 above the bottom edge, in the 14 of padding under the rule and away from the chip:
    // the whole card takes the tap.
    const auto tap = [](MacFestivalEventCard& card) { paperClick(card, QPointF(card.width() / 2, card.height() - 6)); };

    EXPECT_EQ(xmas->chipText(), status);
    EXPECT_LE(paperColourDistance(chipFill(*xmas), kCream), 6);

    tap(*xmas);
    EXPECT_EQ(overlay->previewOverrideSeason().value(), FestivalSeason::christmas);
    for (auto* card : {xmas.get(), xmasToo.get()}) {
        EXPECT_TRUE(card->isPreviewing());
        EXPECT_EQ(card->chipText(), previewing);
        EXPECT_LE(paperColourDistance(chipFill(*card), kGold), 6);
    }
    EXPECT_EQ(cny->chipText(), status);
    EXPECT_LE(paperColourDistance(chipFill(*cny), kCream), 6);

    // With Christmas still previewed, this tap switches the season over; it does not merely end
    // the running preview.
    tap(*cny);
    EXPECT_EQ(overlay->previewOverrideSeason().value(), FestivalSeason::chineseNewYear);
    EXPECT_FALSE(xmas->isPreviewing());
    EXPECT_EQ(cny->chipText(), previewing);
    EXPECT_LE(paperColourDistance(chipFill(*xmas), kCream), 6);

    // An event of neither festival is never previewing and its tap changes nothing.
    tap(*other);
    EXPECT_EQ(overlay->previewOverrideSeason().value(), FestivalSeason::chineseNewYear);
    EXPECT_FALSE(other->isPreviewing());

    // The second tap on the season being previewed ends it, and must clear the phase along with
    // the season.
    tap(*cny);
    EXPECT_FALSE(overlay->previewOverrideSeason().value());
    EXPECT_FALSE(overlay->previewOverridePhase().value());
    for (auto* card : {xmas.get(), xmasToo.get(), cny.get()}) EXPECT_EQ(card->chipText(), status);

    // A press that leaves the card before release is not a tap.
    paperPress(*xmas, QPointF(20, 20));
    paperRelease(*xmas, QPointF(-40, 20));
    EXPECT_FALSE(overlay->previewOverrideSeason().value());
}

TEST_F(FestivalCards, ThePreviewDressesTheDesktopAndTheSecondTapUndressesIt) {
    startOn(festivalDay(2026, 6, 1));
    QWidget playground;
    playground.resize(800, 600);
    // The layer is a child of the playground and is deleted with it when the test body ends, while
    // the fixture's overlay and clock still exist.
    auto* layer = new FestivalLayerHost({*overlay, *clock, reduceMotion, pictures()}, FestivalLayerHost::Layer::behind, &playground);
    layer->setGeometry(0, 0, 800, 600);
    playground.show();
    auto xmas = card(festivalEvent("event.xmas2026"));
    // The tree's centre is placed from the floor: 92 from the left and 76 above the bottom, so y
    // is 524 here.
    const QPointF treeAt(92, 600 - 76);
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(paperCountPixels(renderPaperWidget(*layer), festivalArtColours().at("MacPropXmasTree")), 0);

    // This point lies on the teaser picture, which spans 14 to 286 across and 14 to 167 down.
    paperClick(*xmas, QPointF(40, 40));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::interactiveProps);
    EXPECT_TRUE(clock->running());
    // Lets some frames run before the layer is drawn.
    loop->advance(0.1);
    EXPECT_LE(paperColourDistance(renderPaperWidget(*layer).pixelColor(treeAt.toPoint()),
                                  festivalArtColours().at("MacPropXmasTree")),
              6);

    // No time is advanced after this tap: the overlay hides, the clock stops and the tree is gone
    // at once.
    paperClick(*xmas, QPointF(40, 40));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(paperCountPixels(renderPaperWidget(*layer), festivalArtColours().at("MacPropXmasTree")), 0);
}

}  // namespace
}  // namespace nappaw::testing
