// The tray head in the icon theme: every state's picture carries the theme's name of that
// state, and the build draws those names into hicolor status icons at the theme's sizes, the
// same head as the tray's pictures with its ring.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <set>
#include <string>
#include <tuple>

#include "menubar/icon/MacMenuBarIcon.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

struct NameCase {
    MenuBarHeadShape shape;
    bool badged;
    const char* name;
};

class TrayThemeIconName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TrayThemeIconName, TravelsWithTheStatesPicturesInEitherInk) {
    const auto& c = GetParam();
    QtMenuBarIconRenderer renderer;
    for (const auto ink : {MenuBarHeadInk::black, MenuBarHeadInk::white}) {
        const MenuBarIconVariant variant{c.shape, c.badged, ink};
        EXPECT_STREQ(MacMenuBarIcon::themeIconName(variant), c.name);
        EXPECT_EQ(renderer.render(variant).themeName, c.name);
        EXPECT_EQ(renderer.render(variant).themeName, c.name) << "drawn again (or cached)";
    }
}

INSTANTIATE_TEST_SUITE_P(States, TrayThemeIconName,
                         ::testing::Values(NameCase{MenuBarHeadShape::filled, false, "lumaro-tray-here"},
                                           NameCase{MenuBarHeadShape::outline, false, "lumaro-tray-away"},
                                           NameCase{MenuBarHeadShape::filled, true, "lumaro-tray-here-update"},
                                           NameCase{MenuBarHeadShape::outline, true, "lumaro-tray-away-update"}));

// The built theme's picture of a state at a size.
using ThemeFileCase = std::tuple<MenuBarHeadShape, bool, int>;  // shape, badged, size

class TrayThemeIconFile : public ::testing::TestWithParam<ThemeFileCase> {
protected:
    MenuBarIconVariant variant() const {
        return {std::get<0>(GetParam()), std::get<1>(GetParam()), MacMenuBarIcon::kThemeIconInk};
    }
    QImage load() const {
        const int size = std::get<2>(GetParam());
        const QString file = QStringLiteral("%1/hicolor/%2x%2/status/%3.png")
                                 .arg(QString::fromStdString(testsupport::inBuildTree(LUMARO_TRAY_ICON_FOLDER_IN_TREE)))
                                 .arg(size)
                                 .arg(QString::fromLatin1(MacMenuBarIcon::themeIconName(variant())));
        return QImage(file).convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_P(TrayThemeIconFile, IsTheRingedHeadTheTrayDraws) {
    const int size = std::get<2>(GetParam());
    const QImage picture = load();
    ASSERT_EQ(picture.size(), QSize(size, size)) << "missing or of the wrong size";

    // Some of it is drawn, its corner is clear.
    int drawn = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(drawn, size * size / 8);
    EXPECT_EQ(qAlpha(picture.pixel(0, size - 1)), 0);

    // Across the cheeks from the left: the dark ring comes first, the white head inside it.
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(size);
    const int row = static_cast<int>(canvas.minY() + 14.0 * canvas.height() / MacMenuBarIcon::kDesignUnits.height);
    int x = 0;
    while (x < size && qAlpha(picture.pixel(x, row)) < 192) ++x;
    ASSERT_LT(x, size) << "nothing drawn on row " << row;
    EXPECT_LT(qGray(picture.pixel(x, row)), 96) << "no ring at the edge, x " << x;
    bool white = false;
    for (; x < size / 2 && !white; ++x) {
        const QRgb c = picture.pixel(x, row);
        white = qAlpha(c) > 192 && qGray(c) > 160;
    }
    EXPECT_TRUE(white) << "no white head inside the ring";

    // Pixel for pixel the tray's own picture of the state.
    const QImage tray = QtMenuBarIconRenderer::renderImage(variant(), size).convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int yy = 0; yy < size; ++yy)
        for (int xx = 0; xx < size; ++xx) differing += picture.pixel(xx, yy) != tray.pixel(xx, yy) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(StatesAndSizes, TrayThemeIconFile,
                         ::testing::Combine(::testing::Values(MenuBarHeadShape::filled, MenuBarHeadShape::outline),
                                            ::testing::Bool(), ::testing::ValuesIn(MacMenuBarIcon::kThemeIconSizesPx)));

TEST(TrayThemeIconSizes, CoverTheSizesTraysAskFor) {
    const std::set<int> sizes(MacMenuBarIcon::kThemeIconSizesPx.begin(), MacMenuBarIcon::kThemeIconSizesPx.end());
    for (const int wanted : {16, 22, 24, 32, 48}) EXPECT_TRUE(sizes.contains(wanted)) << wanted;
}

}  // namespace
}  // namespace nappaw
