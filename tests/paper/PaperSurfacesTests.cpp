/*
 * Builds the kit's widgets for real and checks them in two ways: by the geometry they report and
 * by pixels of the image they render, compared by colour distance because smoothed edges never
 * match exactly. The slip, photo window and backdrop tests share a fixture that supplies the
 * environment, run loop and feedback counter. Textures come from temporary folders, so a test
 * decides for itself whether one exists. The symbol tests draw first without a bundle, where the
 * kit's own marks must do, and then, if the icon files were copied into the build tree, from the
 * bundle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QPainter>

#include "PaperViewFixture.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "characters/view/AnimatedCharacterView.hpp"
#include "characters/view/BuiltinSkins.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/PaperSymbols.hpp"
#include "paper/view/MacHeroNumber.hpp"
#include "paper/view/MacPaperSlip.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "paper/view/PaperSymbolPainter.hpp"
#include "platform/ResourceFolder.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

using testing::PaperViewTest;
using testing::paperColourDistance;
using testing::paperCountPixels;
using testing::renderPaperWidget;

// The same values as the taupe of the kit's palette, written out here so that a changed palette
// does not silently change the expectation.
const QColor kTaupe(221, 205, 193);

// A bundle folder of the test's own: optionally a paper texture of one flat colour.
struct TempBundle {
    std::filesystem::path dir;
    explicit TempBundle(const char* name) {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; the name does the same for bundles within one process.
        dir = std::filesystem::temp_directory_path() / ("paper_view_tests_" + std::string(name) + "_" +
                                                        std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~TempBundle() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the whole test run. A folder that cannot be removed is simply left.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void addTexture(QColor colour, QSize size) const {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper,
        // not the calling test. The image format follows from the file's extension.
        ASSERT_TRUE(image.save(QString::fromStdString((dir / "Diz77PaperBG.png").string())));
    }
};

using PaperSlipTest = PaperViewTest;

TEST_F(PaperSlipTest, CloseButtonAddsOnlyItsDiscAndKeepsPaddings) {
    MacPaperSlip plain("该喝水了", "77", false, {}, environment());
    int dismissed = 0;
    MacPaperSlip closable("该喝水了", "77", false, [&] { ++dismissed; }, environment());
    const double textWidth = plain.layout().text.width;
    // The width is the text between two paddings of 16. Closable adds a gap of 10 and a disc of
    // 24, and the disc also sets the least height of the content: a line of text lower than 24
    // gives 12 + 24 + 12 = 48.
    EXPECT_NEAR(plain.layout().size.width(), 16 + textWidth + 16, 1e-9);
    // An empty dismiss function means no button is created at all.
    EXPECT_EQ(plain.closeButton(), nullptr);
    EXPECT_NEAR(closable.layout().size.width(), plain.layout().size.width() + 10 + 24, 1e-9);
    EXPECT_NEAR(closable.layout().size.height(), 12 + std::max(24.0, plain.layout().text.height()) + 12, 1e-9);
    // The click area is 44 x 44 around the disc, inside the slip.
    ASSERT_NE(closable.closeButton(), nullptr);
    EXPECT_EQ(closable.closeButton()->size(), QSize(44, 44));
    EXPECT_TRUE(QRectF(closable.rect()).contains(closable.layout().closeHit));
    EXPECT_EQ(closable.closeButton()->accessibleName(), QStringLiteral("收起提示"));
    // A click just outside the disc but inside the hit area dismisses.
    const QPointF nearDisc = closable.layout().closeDisc.bottomLeft() + QPointF(-8, 8) -
                             closable.layout().closeHit.topLeft();
    // The click point is worked out in the slip's coordinates and then moved into the button's.
    // With a disc of 24 centred in the 44 area the margin is 10, so 8 left of and 8 below its
    // bottom left corner is (2, 42): off the disc, still on the button.
    testing::paperClick(*closable.closeButton(), nearDisc);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(feedback.alignments, 1);  // pressed in the squash style with feedback
    EXPECT_EQ(closable.accessibleName(), QStringLiteral("77 说：该喝水了"));
}

TEST_F(PaperSlipTest, LongTextWrapsAt236AndNeverTruncates) {
    const std::string text = "今天坐了好久好久了，站起来伸个懒腰，顺便去倒杯水回来，我在这里等你，不许偷懒哦。"
                             "等你回来我们再一起看看今天喝了多少。";
    MacPaperSlip slip(text, "77", false, {}, environment());
    const MacPaperSlipLayout& layout = slip.layout();
    EXPECT_GT(layout.text.lines.size(), 2);
    EXPECT_FALSE(layout.text.truncated);
    EXPECT_LE(layout.text.width, 236);
    // Joining the lines without a separator must give back the whole text, which proves that
    // wrapping neither dropped nor added a character.
    EXPECT_EQ(layout.text.lines.join(QString()), paperText(text));
    // Without a close button the height is the two paddings of 12 plus the text, however many
    // lines there are.
    EXPECT_NEAR(layout.size.height(), 24 + layout.text.height(), 1e-9);
    const QImage image = renderPaperWidget(slip);
    // Three pixels down in the middle lies above the text, which starts at 12, and far from the
    // corners, so the bare paper colour shows there.
    EXPECT_LE(paperColourDistance(image.pixelColor(slip.width() / 2, 3), QColor(244, 236, 223)), 2);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // rounded corner, radius 22
}

TEST_F(PaperSlipTest, SleepyLinesUseTheRoundedSixteenPointFaceAtSoftInk) {
    MacPaperSlip sleepy("呼……", "77", true, {}, environment());
    MacPaperSlip awake("呼……", "77", false, {}, environment());
    EXPECT_EQ(sleepy.layout().text.font.pixelSize(), 16);
    EXPECT_EQ(sleepy.layout().text.font.weight(), QFont::Medium);
    // families() lists the faces asked for, so this holds on machines where the font is not
    // installed.
    EXPECT_TRUE(sleepy.layout().text.font.families().contains(QStringLiteral("Comfortaa")));
    EXPECT_EQ(awake.layout().text.font.pixelSize(), 13);
    EXPECT_EQ(awake.layout().text.font.weight(), QFont::DemiBold);
}

using PaperPhotoWindowTest = PaperViewTest;

// Everything a photo window needs. The order of the members matters: the folder is built from the
// path of the art bundle, and since members are destroyed in reverse, the catalog goes first and
// the folder on disk last.
struct PhotoServices {
    TempBundle art{"art"};
    DirectoryResourceFolder folder{art.dir};
    MemoryDefaults standard;
    NotificationCenter notifications;
    NoWidgetReloader widgets;
    std::unique_ptr<SkinCatalog> catalog;
    explicit PhotoServices(RunLoop& loop) {
        // The art folder stays empty, so the skins are set up without any image files to find.
        catalog = std::make_unique<SkinCatalog>(makeBuiltinSkins(std::make_shared<ArtImageLibrary>(folder)), standard,
                                                nullptr, notifications, widgets, loop);
    }
    // Hands out the catalog and notification centre that live in this object, so it has to outlive
    // the windows; the tests declare it before them.
    MacPhotoWindowServices services(RunLoop& loop) { return {*catalog, notifications, loop}; }
};

TEST_F(PaperPhotoWindowTest, CircleUpToEightyThenRoundedSquareWithThePetAtSeventyEightPercent) {
    PhotoServices photo(loop);
    struct Row {
        double size, radius, pet;
    };
    for (const Row row : {Row{60, 30, 46.8}, Row{80, 40, 62.4}, Row{120, 40, 93.6}}) {
        MacPhotoWindow window(CharacterState::idle, row.size, std::nullopt, photo.services(loop), environment());
        // The casts lose nothing, as the sizes in the rows are whole numbers.
        EXPECT_EQ(window.size(), QSize(static_cast<int>(row.size), static_cast<int>(row.size)));
        EXPECT_DOUBLE_EQ(window.cornerRadius(), row.radius);
        EXPECT_NEAR(window.petRect().width(), row.pet, 1e-9);
        EXPECT_NEAR(window.petRect().center().x(), row.size / 2, 1e-9);
        EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(window.accessibleName(), QStringLiteral("77 在米色纸窗里"));
    }
}

TEST_F(PaperPhotoWindowTest, WithoutTheTextureTheWindowIsFlatTaupeInsideItsShape) {
    PhotoServices photo(loop);
    MacPhotoWindow window(CharacterState::idle, 120, std::nullopt, photo.services(loop), environment());
    window.resize(120, 120);
    // Qt holds back the resize event of a hidden widget until it is shown, so work done on
    // resizing has taken place only after this.
    window.show();
    EXPECT_FALSE(window.hasTexture());
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent lets a pixel the window never painted be told apart by its alpha
    // of 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Leaving out the flag for drawing children keeps child widgets off the picture, so the
    // sampled points show the window's own background.
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    painter.end();
    EXPECT_LE(paperColourDistance(image.pixelColor(60, 4), kTaupe), 2);      // top edge, between the corners
    EXPECT_LE(paperColourDistance(image.pixelColor(12, 60), kTaupe), 2);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);                             // cut by the 40-point corner
    // The corner's centre is (40, 40), so (2, 2) is about 54 away from it and outside the radius
    // of 40. The mask has to cut it as well as the painting, since the mask decides which clicks
    // reach the window.
    EXPECT_FALSE(window.mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(window.mask().contains(QPoint(60, 60)));
}

using PaperBackdropTest = PaperViewTest;

TEST_F(PaperBackdropTest, TextureFillsOverTaupeAndMissingTextureLeavesTaupe) {
    MacPaperBackdrop bare(environment());
    bare.resize(80, 40);
    EXPECT_FALSE(bare.hasTexture());
    const QImage plain = renderPaperWidget(bare);
    // No tolerance here: a flat fill has no smoothed edges, so all 3200 pixels must match exactly.
    EXPECT_EQ(paperCountPixels(plain, kTaupe, 0), 80 * 40);

    TempBundle bundle("backdrop");
    // To fill 80 x 40, a 20 x 20 texture has to grow by the larger factor, 80 / 20 = 4, to 80 x
    // 80. Fitting it by the smaller factor, 2, would leave half the width taupe and fail the count
    // below.
    bundle.addTexture(QColor(10, 200, 30), QSize(20, 20));
    DirectoryResourceFolder folder(bundle.dir);
    MacPaperBackdrop textured(environment(&folder));
    textured.resize(80, 40);
    EXPECT_TRUE(textured.hasTexture());
    const QImage image = renderPaperWidget(textured);
    // A square texture scaled to fill a wide rectangle covers all of it (overflow cut off).
    EXPECT_EQ(paperCountPixels(image, QColor(10, 200, 30), 2), 80 * 40);
}

TEST(PaperFieldPageTest, StaysLightWhenTheDesktopTurnsDark) {
    auto* content = new QWidget;
    MacFieldPage page(content);
    page.resize(200, 100);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), QRect(0, 0, 200, 100));
    // The palette belongs to the whole application, so it is put back at the end for later tests.
    // The checks in between are EXPECT ones, which carry on after a failure and so still reach
    // that line.
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    QApplication::setPalette(dark);
    // Lets palette changes that are still queued arrive before the colours are read.
    QApplication::processEvents();
    EXPECT_EQ(page.palette().color(QPalette::Window), QColor(255, 244, 224));
    EXPECT_EQ(content->palette().color(QPalette::WindowText), QColor(28, 23, 20));
    const QImage image = renderPaperWidget(page);
    EXPECT_LE(paperColourDistance(image.pixelColor(100, 50), QColor(255, 244, 224)), 1);
    QApplication::setPalette(before);
}

TEST(PaperHeroNumberTest, SizesFromTheBaseAndNoSecondColumnWithoutUnitOrDetail) {
    MacHeroNumber bare(MacHeroNumberContent{.value = "1250", .denominator = std::string("/ 2000"), .baseSize = 48});
    EXPECT_EQ(bare.numberPointSize(), 48);
    EXPECT_EQ(bare.valueFont().pixelSize(), 48);
    EXPECT_EQ(bare.denominatorFont().pixelSize(), 24);
    // At its own size hint the number needs no shrinking, so the gaps can be measured exactly: 4
    // before the denominator and, further down, 8 before the side column.
    bare.resize(bare.sizeHint());
    EXPECT_TRUE(bare.sideColumnRect().isEmpty());
    EXPECT_NEAR(bare.denominatorRect().left() - bare.valueRect().right(), 4, 1e-9);
    EXPECT_NEAR(bare.sizeHint().width(), std::ceil(bare.denominatorRect().right()), 1);  // no trailing gap of 8

    // 69 / 46 is 1.5, capped at 1.2, so 48 becomes 57.6, as in the metric itself.
    MacHeroNumber scaled(MacHeroNumberContent{.value = "7", .baseSize = 48, .scaledSize = 69});
    EXPECT_NEAR(scaled.numberPointSize(), 57.6, 1e-9);

    MacHeroNumber withUnit(MacHeroNumberContent{.value = "1250", .unit = std::string("ml"),
                                                .detail = std::string("今天"), .baseSize = 48});
    withUnit.resize(withUnit.sizeHint());
    EXPECT_NEAR(withUnit.sideColumnRect().left() - withUnit.valueRect().right(), 8, 1e-9);
    const QImage image = renderPaperWidget(withUnit);
    EXPECT_GT(paperCountPixels(image, QColor(28, 23, 20), 40), 50);
}

TEST(PaperHeroNumberTest, NumberRowReadsLeftToRightInRightToLeftLayouts) {
    MacHeroNumber number(MacHeroNumberContent{.value = "3", .denominator = std::string("/ 8"), .baseSize = 40});
    number.setLayoutDirection(Qt::RightToLeft);
    number.resize(number.sizeHint());
    // A value and its denominator read as one expression, "3 / 8", so a right-to-left layout must
    // not swap them.
    EXPECT_LT(number.valueRect().right(), number.denominatorRect().left());
    const QImage image = renderPaperWidget(number);
    // The value's ink is on the left, the denominator's soft ink on the right.
    int inkLeft = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() / 3; ++x) {
            if (paperColourDistance(image.pixelColor(x, y), QColor(28, 23, 20)) <= 30) ++inkLeft;
        }
    }
    // Looks for full ink in the left third of the picture. If painting were mirrored while the
    // rectangles stayed put, the check above would pass and this one fail.
    EXPECT_GT(inkLeft, 20);
}

TEST(PaperHeroNumberTest, ShrinksToThreeQuartersBeforeCutting) {
    MacHeroNumber number(MacHeroNumberContent{.value = "123456789", .baseSize = 48});
    // Take a natural width of 300: at 270 a slight shrink is enough, but at 100 even the floor of
    // 0.75 needs about 225, so the scale stops there and the rectangle is held to the widget's
    // width, with 1 to spare for rounding.
    const int natural = number.sizeHint().width();
    number.resize(static_cast<int>(natural * 0.9), number.sizeHint().height());
    EXPECT_LT(number.valueScale(), 1);
    EXPECT_GE(number.valueScale(), 0.75);
    number.resize(natural / 3, number.sizeHint().height());
    EXPECT_EQ(number.valueScale(), 0.75);
    EXPECT_LE(number.valueRect().width(), natural / 3 + 1);
}

// Without the bundle's icon files, the kit's own marks stand in for the common symbols (the
// bundle test below covers every name of the table).
TEST(PaperSymbolTest, TheStandInsDrawWithoutTheBundleInTheirTint) {
    for (const std::string_view name : {"xmark", "plus", "minus", "checkmark", "chevron.right", "chevron.down",
                                        "chevron.up.chevron.down", "pawprint.fill"}) {
        // Dereferencing relies on the name being in the table; the unknown name is tried
        // separately below.
        const PaperSymbolEntry entry = *paperSymbol(name);
        EXPECT_NE(resolvePaperSymbol(entry.name, nullptr), PaperSymbolResolution::missing) << entry.name;
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(drawPaperSymbol(painter, entry.name, QRectF(0, 0, 24, 24), QColor(198, 40, 40), nullptr))
            << entry.name;
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        EXPECT_GT(paperCountPixels(image.convertToFormat(QImage::Format_ARGB32), QColor(198, 40, 40), 10), 4)
            << entry.name;
    }
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(drawPaperSymbol(painter, "no.such.symbol", QRectF(0, 0, 8, 8), Qt::black, nullptr));
    EXPECT_EQ(resolvePaperSymbol("no.such.symbol", nullptr), PaperSymbolResolution::missing);
}

TEST(PaperSymbolTest, TheBundleHoldsEveryIconFileOfTheTableAndDrawsItTinted) {
#ifndef LUMARO_PAPER_SYMBOLS_COPIED
    GTEST_SKIP() << "the bootstrap-icons package is not installed (scripts/setup installs it)";
#else
    DirectoryResourceFolder bundle(testsupport::inBuildTree(LUMARO_PAPER_BUNDLE_IN_TREE));
    for (const PaperSymbolEntry& entry : paperSymbolTable()) {
        // An entry without a file name is drawn by the kit's own glyph, so the bundle owes it
        // nothing.
        if (entry.iconFile.empty()) continue;
        EXPECT_TRUE(bundle.find(entry.iconFile, "svg", kPaperSymbolFolder).has_value()) << entry.name;
        EXPECT_EQ(resolvePaperSymbol(entry.name, &bundle), PaperSymbolResolution::svgFile) << entry.name;
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(drawPaperSymbol(painter, entry.name, QRectF(0, 0, 24, 24), QColor(110, 79, 56), &bundle));
        painter.end();
        // Every drawn pixel carries the tint (thin strokes are partly transparent), none the
        // file's own black.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int tinted = 0;
        int other = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QColor c = argb.pixelColor(x, y);
                // Fainter pixels are left out because premultiplied storage rounds their colour
                // too coarsely. A channel of 110 at alpha 64 is stored as 28 and comes back as
                // about 112, but at alpha 10 it is stored as 4 and comes back as 102.
                if (c.alpha() < 64) continue;
                QColor opaque = c;
                // Alpha is levelled so that the comparison judges the tint alone and not how much
                // of the pixel a stroke covers.
                opaque.setAlpha(255);
                (paperColourDistance(opaque, QColor(110, 79, 56)) <= 4 ? tinted : other) += 1;
            }
        }
        EXPECT_GT(tinted, 4) << entry.name;
        EXPECT_EQ(other, 0) << entry.name;
    }
    // The licence text has to be copied along with the icons; a build step that brings over just
    // the drawings fails here.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(testsupport::inBuildTree(LUMARO_PAPER_BUNDLE_IN_TREE)) /
                                        "Symbols/LICENSE-bootstrap-icons"));
#endif
}

}  // namespace
}  // namespace nappaw
