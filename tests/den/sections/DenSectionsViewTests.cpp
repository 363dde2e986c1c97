/*
 * Drives the den's sidebar, fish capsule, panorama strip and category content as real widgets, and
 * checks them by geometry, text, callbacks and rendered pixels. Each test calls build() first,
 * constructs its widget from sections() and environment(), then changes fixture state. Such
 * changes reach the widgets through the fixture's loop: runPending() delivers queued updates and
 * advance() moves its time forward for delays and breathing. Pointer input is sent as synthetic Qt
 * events, so the real cursor plays no part. Two derived fixtures add solid-colour pictures for the
 * panorama and recording widget factories for the category content.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>

#include "DenSectionsFixture.hpp"
#include "den/sections/view/MacDenCategoryContent.hpp"
#include "den/sections/view/MacDenPanoramaStrip.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "den/sections/view/MacFishCapsuleView.hpp"
#include "fish/view/FishHowToEarnCard.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

// grab() paints the widget together with its children. The tests index the image with widget
// coordinates, which matches only while one logical pixel is one image pixel.
QImage denRender(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Compares channel by channel and ignores alpha. With the default tolerance a red of 212 still
// matches 220, while 211 does not.
bool denNear(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// sendEvent() runs the handler before it returns, so a test can look at the result on its next
// line. The enter point is (2, 2) in the widget's own coordinates.
void denHover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)), widget.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// ---- sidebar ----

TEST_F(DenSectionsTest, SidebarRowsAreButtonsNamedByTitleInOrderWithTheRoutersCategoryFilled) {
    build();
    MacDenSidebarView sidebar(sections(), environment());
    sidebar.resize(176, 520);
    sidebar.show();
    // Indexed in step with kAllMacDenCategories, so the order here must follow that array and
    // there must be a title for each of its entries.
    const char* titles[] = {"伙伴", "猫爬架", "猫窝", "桌面摆件", "节日与限定", "逗猫棒", "今日记录", "桌面设置"};
    int lastY = -1;
    for (std::size_t i = 0; i < kAllMacDenCategories.size(); ++i) {
        MacDenSidebarRowButton* row = sidebar.rowButton(kAllMacDenCategories[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->accessibleName(), QString::fromUtf8(titles[i]));
        // Strictly greater, so two rows at the same height fail. Starting lastY at -1 lets the
        // first row stand at 0.
        EXPECT_GT(row->y(), lastY);
        EXPECT_EQ(row->x(), 12);
        // The 12 px inset applies on both sides: 176 - 24 leaves rows 152 px wide.
        EXPECT_EQ(row->width(), 176 - 24);
        lastY = row->y();
    }
    ASSERT_EQ(sidebar.headerRects().size(), 2u);
    // The second header sits between the wands row and the today row.
    EXPECT_GT(sidebar.headerRects()[1].top(), sidebar.rowButton(MacDenCategory::wands)->geometry().bottom());
    EXPECT_LT(sidebar.headerRects()[1].bottom(), sidebar.rowButton(MacDenCategory::today)->y());

    const QImage image = denRender(sidebar);
    const auto fillAt = [&](MacDenCategory category) {
        const QRect g = sidebar.rowButton(category)->geometry();
        // Reads the fill 4 px inside the row's left edge at mid height, near the edge to keep away
        // from the title.
        return image.pixelColor(g.left() + 4, g.center().y());
    };
    EXPECT_TRUE(denNear(fillAt(MacDenCategory::today), paperColor(PaperInk::brown)));
    EXPECT_TRUE(denNear(fillAt(MacDenCategory::pets), paperColor(PaperInk::cream)));
}

TEST_F(DenSectionsTest, SidebarRedDotOnlyInTheSettingsRowWhileAnUpdateWaits) {
    build();
    MacDenSidebarView sidebar(sections(), environment());
    sidebar.resize(176, 520);
    sidebar.show();
    EXPECT_TRUE(sidebar.rowButton(MacDenCategory::settings)->redDotRect().isEmpty());
    updateBadge = true;
    // The flag is set before the change is announced, so the refresh run by runPending() already
    // reads the new value.
    fishWillChange.set(2);
    loop.runPending();
    for (const MacDenCategory category : kAllMacDenCategories)
        EXPECT_EQ(sidebar.rowButton(category)->row().showsRedDot, category == MacDenCategory::settings);
    // The button is rendered alone because redDotRect() is in the button's own coordinates. In a
    // picture of the whole sidebar the same point would land elsewhere.
    MacDenSidebarRowButton& settings = *sidebar.rowButton(MacDenCategory::settings);
    const QImage image = denRender(settings);
    const QPointF dot = settings.redDotRect().center();
    EXPECT_TRUE(denNear(image.pixelColor(dot.toPoint()), QColor(255, 59, 48)));
}

TEST_F(DenSectionsTest, SidebarPressSwitchesCategoryAndClosesTheLilyPanel) {
    build();
    MacDenSidebarView sidebar(sections(), environment());
    sidebar.resize(176, 520);
    sidebar.show();
    std::vector<MacDenCategory> selected;
    int closes = 0;
    // The two callbacks are recorded separately, because a press can close the panel without
    // selecting anything.
    sidebar.onSelectCategory = [&](MacDenCategory c) { selected.push_back(c); };
    sidebar.onCloseLilyPanel = [&] { ++closes; };
    clickMiddle(*sidebar.rowButton(MacDenCategory::mats));
    EXPECT_EQ(selected, std::vector<MacDenCategory>{MacDenCategory::mats});
    EXPECT_EQ(closes, 1);
    // No runPending() comes between the click and this check, so the selected row has to change
    // within the press itself.
    EXPECT_TRUE(sidebar.rowButton(MacDenCategory::mats)->row().selected);
    EXPECT_FALSE(sidebar.rowButton(MacDenCategory::today)->row().selected);
    // The row already shown only closes the panel.
    clickMiddle(*sidebar.rowButton(MacDenCategory::mats));
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(closes, 2);
}

TEST_F(DenSectionsTest, SidebarCountsFollowTheSelection) {
    build();
    MacDenSidebarView sidebar(sections(), environment());
    // The count comes from the row's data, so the sidebar needs neither a size nor a show() here.
    // Placing the box takes one of two accessory places: 0/2 becomes 1/2.
    EXPECT_EQ(sidebar.rowButton(MacDenCategory::accessories)->row().count, "0/2");
    setProps("mat2", {"box"});
    loop.runPending();
    EXPECT_EQ(sidebar.rowButton(MacDenCategory::accessories)->row().count, "1/2");
}

// ---- fish capsule ----

TEST_F(DenSectionsTest, CapsuleShowsTheBalanceAndOpensTheCardOnHoverClosingAfterLeave) {
    build();
    QWidget window;
    window.resize(400, 200);
    MacFishCapsuleView capsule(sections(), environment(), nullptr, &window);
    // No layout manages the window, so the capsule has to be given its position and its preferred
    // size by hand. The offset also leaves empty window around it.
    capsule.setGeometry(QRect(QPoint(100, 20), capsule.sizeHint()));
    window.show();
    EXPECT_EQ(capsule.balanceText(), QString::fromUtf8("36 · 今日 4/10"));
    EXPECT_EQ(capsule.accessibleName(), capsule.balanceText());
    EXPECT_EQ(capsule.popup(), nullptr);
    denHover(capsule, true);
    // The card opens on the enter event itself, without any time passing. ASSERT stops the test
    // here, since the next lines dereference the popup.
    ASSERT_NE(capsule.popup(), nullptr);
    EXPECT_TRUE(capsule.popup()->isVisible());
    EXPECT_EQ(capsule.popup()->card().device(), FishFactDevice::mac);
    // Under the capsule.
    EXPECT_GE(capsule.popup()->y(), capsule.mapToGlobal(QPoint(0, capsule.height())).y());
    denHover(capsule, false);
    // The card outlives a leave by 0.22 s. After 0.2 s it must still be there; 0.03 s more makes
    // 0.23 s and it must be gone.
    loop.advance(0.2);
    EXPECT_NE(capsule.popup(), nullptr);
    loop.advance(0.03);
    EXPECT_EQ(capsule.popup(), nullptr);

    wallet.isPaused = true;
    fishWillChange.set(3);
    loop.runPending();
    // Pausing replaces only the balance. Today's 4/10 stays in the text.
    EXPECT_EQ(capsule.balanceText(), QString::fromUtf8("小鱼干暂停使用 · 今日 4/10"));
}

TEST_F(DenSectionsTest, CapsulePressTogglesTheCardAndItsIconWiggles) {
    build();
    QWidget window;
    window.resize(400, 200);
    int flicks = 0;
    MacFishCapsuleView capsule(sections(), environment(), [&] { ++flicks; }, &window);
    capsule.setGeometry(QRect(QPoint(100, 20), capsule.sizeHint()));
    window.show();
    clickMiddle(capsule);
    EXPECT_EQ(flicks, 1);
    ASSERT_NE(capsule.popup(), nullptr);
    // The wiggle starts within the press: the angle is already -16 before the loop advances.
    EXPECT_EQ(capsule.model().wiggleDegrees(), -16);
    // Calls the model without a mouse event. The view must still drop its popup, which shows that
    // the card follows the model's state and not the click handler alone.
    capsule.model().press();
    EXPECT_EQ(capsule.popup(), nullptr);
    // The capsule is amber.
    loop.advance(1);
    const QImage image = denRender(capsule);
    EXPECT_TRUE(denNear(image.pixelColor(6, capsule.height() / 2), paperColor(PaperInk::orange)));
}

TEST_F(DenSectionsTest, WhileTheCardHoldsThePointerItsMovesStillReadAsCapsuleAndCardHover) {
    // An open popup takes every pointer event, so the card follows the pointer itself.
    build();
    QWidget window;
    window.resize(400, 300);
    MacFishCapsuleView capsule(sections(), environment(), nullptr, &window);
    capsule.setGeometry(QRect(QPoint(100, 20), capsule.sizeHint()));
    window.show();
    denHover(capsule, true);
    MacFishHowToEarnPopup* popup = capsule.popup();
    ASSERT_NE(popup, nullptr);
    const QPoint onCapsule = capsule.mapToGlobal(capsule.rect().center());
    const QPoint onCard = popup->mapToGlobal(popup->rect().center());
    // With the capsule at (100, 20) this is window point (40, 10): left of the capsule and above
    // its top, while the card hangs below it. It therefore counts as neither.
    const QPoint elsewhere = capsule.mapToGlobal(QPoint(-60, -10));
    // Off the capsule, then into the card within 0.22 s: the card stays.
    popup->pointerAt(elsewhere);
    EXPECT_FALSE(capsule.model().isHovering());
    // Only 0.1 s of the 0.22 s delay is used up when the pointer reaches the card. The full second
    // after that shows the pending close was cancelled and not merely postponed.
    loop.advance(0.1);
    popup->pointerAt(onCard);
    loop.advance(1);
    ASSERT_NE(capsule.popup(), nullptr);
    // Back onto the capsule and out to empty space: closed 0.22 s later.
    popup->pointerAt(onCapsule);
    EXPECT_TRUE(capsule.model().isHovering());
    popup->pointerAt(elsewhere);
    // Leaving again starts a fresh delay: 0.21 s is just short of it, and 0.02 s more makes 0.23
    // s.
    loop.advance(0.21);
    EXPECT_NE(capsule.popup(), nullptr);
    loop.advance(0.02);
    EXPECT_EQ(capsule.popup(), nullptr);
}

TEST_F(DenSectionsTest, APressOutsideTheCardClosesItAndOneOnTheCapsuleIsItsPress) {
    build();
    QWidget window;
    window.resize(400, 300);
    int flicks = 0;
    MacFishCapsuleView capsule(sections(), environment(), [&] { ++flicks; }, &window);
    capsule.setGeometry(QRect(QPoint(100, 20), capsule.sizeHint()));
    window.show();
    // Sends the press to the given widget even when the point lies outside it, as happens to an
    // open popup. The local position may then be negative or beyond the widget's size, and the
    // handler has to judge by it or by the global one.
    const auto pressAt = [](QWidget& target, QPoint global) {
        const QPointF local = target.mapFromGlobal(QPointF(global));
        QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    };
    clickMiddle(capsule);
    ASSERT_NE(capsule.popup(), nullptr);
    pressAt(*capsule.popup(), capsule.mapToGlobal(capsule.rect().center()));
    EXPECT_EQ(capsule.popup(), nullptr);
    // The press counts once as the capsule's own, so it closes the card. Had the popup closed
    // itself first and then passed the press on as a fresh toggle, the card would be open again.
    EXPECT_EQ(flicks, 2);
    clickMiddle(capsule);
    ASSERT_NE(capsule.popup(), nullptr);
    // Window point (20, 170), away from the capsule. The card closes and flicks stays at the 3
    // reached by the click that reopened it.
    pressAt(*capsule.popup(), capsule.mapToGlobal(QPoint(-80, 150)));
    EXPECT_EQ(capsule.popup(), nullptr);
    EXPECT_EQ(flicks, 3);
}

// ---- panorama ----

class DenPanoramaViewTest : public DenSectionsTest {
protected:
    // The strip's fixed test size. Expected places are written as fractions of it, so a change
    // here moves probes and expectations together.
    static constexpr int kW = 980;
    static constexpr int kH = 216;

    // Each picture is one flat colour of its own, so a single pixel tells which piece was drawn
    // there. All are square, which makes a piece's expected width equal its height.
    DenPanoramaViewTest() {
        pictures.add("MacPropYarn", QColor(220, 20, 20), 60, 60);
        pictures.add("MacPropBox", QColor(20, 200, 20), 60, 60);
        pictures.add("MacPropMat1", QColor(20, 20, 220), 60, 60);
        pictures.add("MacPropTree2", QColor(200, 20, 200), 60, 60);
        pictures.add("MacPropWand1", QColor(20, 200, 200), 60, 60);
    }

    // The lookups capture the fixture and read pictures at the time they are called. The strip
    // must not outlive the fixture, which holds as long as tests keep it in a local variable.
    std::unique_ptr<MacDenPanoramaStrip> makeStrip() {
        auto strip = std::make_unique<MacDenPanoramaStrip>(
            sections(), environment(),
            DenPanoramaPictures{[this](const MacPropStyle& s) { return pictures.find(s.assetName); },
                                [this](std::string_view name) { return pictures.find(name); }},
            nullptr);
        strip->resize(kW, kH);
        strip->show();
        return strip;
    }

    // Turns fractions into a pixel by cutting off the remainder: (0.14, 0.78) gives 137.2 and
    // 168.48, so pixel (137, 168). Both fractions must stay below 1, or the point falls outside
    // the image.
    QColor probe(const QImage& image, double fx, double fy) const {
        return image.pixelColor(static_cast<int>(fx * kW), static_cast<int>(fy * kH));
    }

    DenTestPictures pictures;
};

TEST_F(DenPanoramaViewTest, SixPiecesStandAtTheirPlaces) {
    build();
    setProps("mat1", {"yarn", "box"}, "tree2", "wand1");
    loop.runPending();
    auto strip = makeStrip();
    const QImage image = denRender(*strip);
    struct Probe {
        double x, y;
        QColor colour;
    };
    // In order: yarn, box, bed, tree and wand, each told by its colour from the constructor. The
    // pet has no flat colour to probe and is checked by geometry below.
    const Probe probes[] = {{0.14, 0.78, QColor(220, 20, 20)}, {0.65, 0.78, QColor(20, 200, 20)},
                            {0.28, 0.74, QColor(20, 20, 220)}, {0.87, 0.60, QColor(200, 20, 200)},
                            {0.72, 0.38, QColor(20, 200, 200)}};
    for (const Probe& p : probes) EXPECT_TRUE(denNear(probe(image, p.x, p.y), p.colour)) << p.x << "," << p.y;
    // Sizes: the tree is 0.74 H tall, square pictures as wide.
    const auto placed = strip->placedElements();
    // One bed, two accessories, a tree, a wand and the pet. The size is asserted first because
    // index 3, the tree, is read next; 0.74 of 216 is 159.84.
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_NEAR(placed[3].frame.height(), 0.74 * kH, 0.01);
    EXPECT_NEAR(placed[3].frame.width(), 0.74 * kH, 0.01);
    // The pet: 0.68 H square centred on (0.48 W, 0.60 H).
    ASSERT_NE(strip->petView(), nullptr);
    const QRect pet = strip->petView()->geometry();
    // The exact centre is (470.4, 129.6), but a QRect holds whole pixels and its center() rounds
    // too, hence the 1.5 px allowance. petSizePt() is not rounded, so it is held to 1e-9.
    EXPECT_NEAR(pet.center().x(), 0.48 * kW, 1.5);
    EXPECT_NEAR(pet.center().y(), 0.60 * kH, 1.5);
    EXPECT_NEAR(strip->petSizePt(), 0.68 * kH, 1e-9);
    EXPECT_EQ(strip->petSkinID(), "builtin.77art");
    // Removing the bed removes only the bed.
    setProps(std::nullopt, {"yarn", "box"}, "tree2", "wand1");
    loop.runPending();
    const QImage after = denRender(*strip);
    EXPECT_FALSE(denNear(probe(after, 0.28, 0.74), QColor(20, 20, 220)));
    EXPECT_TRUE(denNear(probe(after, 0.14, 0.78), QColor(220, 20, 20)));
    EXPECT_TRUE(denNear(probe(after, 0.87, 0.60), QColor(200, 20, 200)));
}

TEST_F(DenPanoramaViewTest, TheDogBedSkinShowsOnlyTheWandAndThePet) {
    build();
    setProps("mat1", {"yarn", "box"}, "tree2", "wand1");
    installPack("zodufan");
    pickSkin("custom.zodufan");
    loop.runPending();
    auto strip = makeStrip();
    const QImage image = denRender(*strip);
    // The four furniture places must show the strip's bare ground colour. Only the first pair
    // names its type; the bare braces after it take the same one.
    for (const auto& [x, y] : {std::pair{0.14, 0.78}, {0.65, 0.78}, {0.28, 0.74}, {0.87, 0.60}})
        EXPECT_TRUE(denNear(probe(image, x, y), paperColor(PaperInk::taupe))) << x << "," << y;
    EXPECT_TRUE(denNear(probe(image, 0.72, 0.38), QColor(20, 200, 200)));
    const auto placed = strip->placedElements();
    // The props are still set, so the shorter list comes from the chosen skin alone. The wand
    // keeps its usual place and precedes the pet.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].element.kind, DenPanoramaElementKind::wand);
    EXPECT_EQ(placed[1].element.kind, DenPanoramaElementKind::pet);
}

TEST_F(DenPanoramaViewTest, ASkinThatCannotWalkIsDrawnAsTheCat) {
    build();
    installPack("stiff");
    // Marked before the skin is picked, so the strip never sees this skin as one that can walk.
    presence.notWalking.insert("custom.stiff");
    pickSkin("custom.stiff");
    loop.runPending();
    auto strip = makeStrip();
    EXPECT_EQ(strip->petSkinID(), "builtin.77art");
    installPack("zodufan");
    pickSkin("custom.zodufan");
    loop.runPending();
    // The same strip takes up a later skin that can walk, so the fallback to the cat is decided
    // anew on each change and does not stick.
    EXPECT_EQ(strip->petSkinID(), "custom.zodufan");
}

TEST_F(DenPanoramaViewTest, AMissingPictureLeavesItsPlaceEmpty) {
    build();
    // Removed before the strip exists, so its first drawing already finds no yarn. The box must
    // keep its place: a missing picture neither shifts nor hides its neighbours.
    pictures.images.erase("MacPropYarn");
    setProps("mat1", {"yarn", "box"}, "tree2", "wand1");
    loop.runPending();
    auto strip = makeStrip();
    const QImage image = denRender(*strip);
    EXPECT_TRUE(denNear(probe(image, 0.14, 0.78), paperColor(PaperInk::taupe)));
    EXPECT_TRUE(denNear(probe(image, 0.65, 0.78), QColor(20, 200, 20)));
}

TEST_F(DenPanoramaViewTest, ThePaperBackgroundFillsTheStrip) {
    build();
    pictures.add("Diz77PaperBG", QColor(250, 240, 200), 400, 300);
    auto strip = makeStrip();
    const QImage image = denRender(*strip);
    // The picture is 400 x 300 and the strip 980 x 216, so the shapes differ. Checking the bottom
    // left and top right corners shows the picture covers the strip without leaving bare bands.
    EXPECT_TRUE(denNear(image.pixelColor(2, kH - 2), QColor(250, 240, 200)));
    EXPECT_TRUE(denNear(image.pixelColor(kW - 2, 2), QColor(250, 240, 200)));
}

TEST_F(DenPanoramaViewTest, ThePetsBreathCopiesTheStripUnderItAndAChangeDrawsItAgain) {
    build();
    setProps("mat1", {"yarn", "box"}, "tree2", "wand1");
    loop.runPending();
    auto strip = makeStrip();
    // Lets the paints queued by show() finish, so the count taken below is a settled baseline and
    // not one that the first paint would still raise.
    QApplication::processEvents();
    ASSERT_NE(strip->petView(), nullptr);
    const int drawn = strip->stillDrawings();
    ASSERT_GE(drawn, 1);
    // The pet's view breathes four times a second; each repaint of its box copies the strip.
    PaintCounter petPaints(*strip->petView());
    for (int tick = 0; tick < 4; ++tick) {
        // Both steps are needed: advance() makes the breathing tick due, and processEvents() lets
        // Qt deliver the repaint it asked for.
        loop.advance(0.25);
        QApplication::processEvents();
    }
    EXPECT_GT(petPaints.paints, 0);
    EXPECT_EQ(strip->stillDrawings(), drawn);
    // This rendering must not redraw the strip either, since the check after the change expects
    // exactly one drawing more than the baseline.
    EXPECT_TRUE(denNear(probe(denRender(*strip), 0.28, 0.74), QColor(20, 20, 220)));

    // A change of what the strip shows draws it again, once.
    setProps(std::nullopt, {"yarn", "box"}, "tree2", "wand1");
    loop.runPending();
    const QImage after = denRender(*strip);
    EXPECT_EQ(strip->stillDrawings(), drawn + 1);
    EXPECT_FALSE(denNear(probe(after, 0.28, 0.74), QColor(20, 20, 220)));
    EXPECT_TRUE(denNear(probe(after, 0.14, 0.78), QColor(220, 20, 20)));
}

TEST_F(DenPanoramaViewTest, TheActionButtonPerStateAndItsPress) {
    build();
    auto strip = makeStrip();
    MacDenPanoramaButton& button = strip->actionButton();
    EXPECT_EQ(button.text(), QString::fromUtf8("逗 ta 10 秒"));
    // QRect::right() is the last pixel inside, one less than left plus width. A 20 px margin
    // therefore ends at 980 - 20 - 1 = 959, and a 14 px one at 216 - 14 - 1 = 201.
    EXPECT_EQ(button.geometry().right(), kW - 20 - 1);
    EXPECT_EQ(button.geometry().bottom(), kH - 14 - 1);
    clickMiddle(button);
    // Checks the command state as well as the label, so a button that merely changed its text
    // would fail. The second click runs the other way and restores both.
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(button.text(), QString::fromUtf8("停止 (Esc)"));
    clickMiddle(button);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(button.text(), QString::fromUtf8("逗 ta 10 秒"));
    // Unlike the clicks, a change of location reaches the strip through the loop, so runPending()
    // has to come before the texts are read.
    presence.setLocation(MacPetLocation::iphone);
    loop.runPending();
    EXPECT_EQ(button.text(), QString::fromUtf8("叫 ta 过来"));
    EXPECT_EQ(strip->lineText(), QString::fromUtf8("现在在iPhone。叫一声我就走回来。"));
    EXPECT_EQ(strip->placeText(), QString::fromUtf8("在iPhone · 预览桌面布置"));
    // A preview line takes the place of the line derived from the pet's location.
    strip->setPreviewLine("新窝摆好了。等会儿过去眯一下。");
    EXPECT_EQ(strip->lineText(), QString::fromUtf8("新窝摆好了。等会儿过去眯一下。"));
}

TEST_F(DenPanoramaViewTest, ALongLineTakesTwoLinesAtMostAndStandsAtTheBottom) {
    build();
    auto strip = makeStrip();
    // Measured with the default line, which must fit on one row, because it is the unit for the
    // two-row height below.
    const QRectF oneLine = strip->lineRect();
    std::string longLine;
    // 40 copies of nine characters make 360, far more than two rows of 411.6 px can hold, so the
    // limit must cut in.
    for (int i = 0; i < 40; ++i) longLine += "今天的桌面很热闹，";
    strip->setPreviewLine(longLine);
    const QRectF twoLines = strip->lineRect();
    EXPECT_NEAR(twoLines.height(), 2 * oneLine.height(), 0.5);
    // QRectF::bottom() is top plus height, so no pixel is taken off here as it is for the button's
    // QRect. The text's lower edge stays at 202 and extra rows grow upwards.
    EXPECT_NEAR(twoLines.bottom(), kH - 14, 0.5);
    EXPECT_NEAR(twoLines.width(), 0.42 * kW, 0.01);
}

TEST_F(DenPanoramaViewTest, TheCapsuleSitsAtTheTopRowsEnd) {
    build();
    auto strip = makeStrip();
    const QRect capsule = strip->capsule().geometry();
    EXPECT_EQ(capsule.right(), kW - 20 - 1);
    EXPECT_EQ(capsule.top(), 18);
    // The place mark must end before the capsule starts, so the two cannot overlap on the shared
    // top row.
    EXPECT_LT(strip->placeMarkRect().right(), capsule.left());
    EXPECT_LE(strip->lineRect().width(), 0.42 * kW + 0.01);
}

// ---- category content ----

class DenCategoryViewTest : public DenSectionsTest {
protected:
    // Both factories hand their widget to the given parent, so Qt's parent ownership deletes it.
    // They also capture the fixture, so the content must be destroyed before it.
    std::unique_ptr<MacDenCategoryContent> makeContent() {
        auto content = std::make_unique<MacDenCategoryContent>(
            sections(), environment(),
            [this](const MacDenCategoryContent::BodyRequest& request, QWidget* parent) -> QWidget* {
                requests.push_back(request);
                auto* body = new QWidget(parent);
                // The body's enum number becomes the object name, which lets a test tell which
                // request produced the widget now on show.
                body->setObjectName(QString::number(static_cast<int>(request.body)));
                return body;
            },
            [this](QWidget* parent) -> QWidget* {
                ++lilyPanels;
                auto* panel = new QWidget(parent);
                panel->setFixedSize(176, 112);
                return panel;
            });
        content->resize(700, 500);
        content->show();
        return content;
    }

    std::vector<MacDenCategoryContent::BodyRequest> requests;
    int lilyPanels = 0;
};

TEST_F(DenCategoryViewTest, EachCategoryShowsItsHeaderAndBody) {
    build();
    auto content = makeContent();
    struct Case {
        MacDenCategory category;
        DenCategoryBody body;
    };
    // Seven of the eight categories; settings is left out here and skipped in the note test as
    // well.
    const Case cases[] = {{MacDenCategory::pets, DenCategoryBody::companionsShelf},
                          {MacDenCategory::trees, DenCategoryBody::treeGrid},
                          {MacDenCategory::mats, DenCategoryBody::matGrid},
                          {MacDenCategory::accessories, DenCategoryBody::accessoriesShelf},
                          {MacDenCategory::festival, DenCategoryBody::festivalShelf},
                          {MacDenCategory::wands, DenCategoryBody::wandGrid},
                          {MacDenCategory::today, DenCategoryBody::todayRecord}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.category)));
        content->setCategory(c.category);
        EXPECT_EQ(content->header().title(), paperText(sidebarTitle(c.category)));
        EXPECT_EQ(content->header().subtitle(), paperText(subtitle(c.category)));
        ASSERT_FALSE(requests.empty());
        // The last request shows what was asked for, and the object name below shows that the
        // widget built from it is the one installed.
        EXPECT_EQ(requests.back().body, c.body);
        EXPECT_EQ(requests.back().shelfArtHeight, 116);
        ASSERT_NE(content->body(), nullptr);
        EXPECT_EQ(content->body()->objectName(), QString::number(static_cast<int>(c.body)));
        // isHidden() reports the note's own hidden flag, so the answer does not depend on whether
        // its parents are on screen.
        EXPECT_TRUE(content->furnitureNote().isHidden());
    }
    content->setShelfArtHeight(132);
    // A new art height has to ask the factory for the current body again; the height of 116 in the
    // earlier requests is the default.
    EXPECT_EQ(requests.back().shelfArtHeight, 132);
    // The header stands at the page's inset.
    content->layout()->activate();
    EXPECT_EQ(content->header().geometry().topLeft(), QPoint(20, 20));
}

TEST_F(DenCategoryViewTest, WithTheDogSkinTheFurniturePagesShowTheNote) {
    build();
    installPack("zodufan");
    pickSkin("custom.zodufan");
    loop.runPending();
    auto content = makeContent();
    for (const MacDenCategory category : kAllMacDenCategories) {
        if (category == MacDenCategory::settings) continue;
        content->setCategory(category);
        // The four pages that get the note. Pets, wands and today must not show it, so the
        // comparison tests both directions.
        const bool furniture = category == MacDenCategory::trees || category == MacDenCategory::mats ||
                               category == MacDenCategory::accessories || category == MacDenCategory::festival;
        EXPECT_EQ(!content->furnitureNote().isHidden(), furniture) << rawValue(category);
    }
    EXPECT_EQ(content->furnitureNote().text(), QString::fromUtf8("猫爬架、窝和摆件在猫形象下显示在桌面。"));
}

TEST_F(DenCategoryViewTest, TheAccessoryShelfGetsTheCatGrassOnceClaimedAndTheLilyPanelOnlyThere) {
    build();
    auto content = makeContent();
    content->setCategory(MacDenCategory::accessories);
    // Reads the newest request on each call, so the same check works before and after the shelf is
    // rebuilt.
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& s : requests.back().accessories) out.push_back(s.style.id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"box", "scratcher", "yarn", "bowl", "blanket"}));
    setLilyStage(4);
    fishWillChange.set(4);
    loop.runPending();
    // The cat grass joins at the end and the five earlier accessories keep their order.
    EXPECT_EQ(ids(), (std::vector<std::string>{"box", "scratcher", "yarn", "bowl", "blanket", "catgrass"}));

    content->setLilyPanelShown(true);
    ASSERT_NE(content->lilyPanel(), nullptr);
    EXPECT_EQ(lilyPanels, 1);
    // The wish to show the panel outlasts the page: it is set once, the panel goes away on the
    // trees page and comes back with the accessories without another call.
    content->setCategory(MacDenCategory::trees);
    EXPECT_EQ(content->lilyPanel(), nullptr);
    content->setCategory(MacDenCategory::accessories);
    EXPECT_NE(content->lilyPanel(), nullptr);
    content->setLilyPanelShown(false);
    EXPECT_EQ(content->lilyPanel(), nullptr);
}

}  // namespace
}  // namespace nappaw::test
