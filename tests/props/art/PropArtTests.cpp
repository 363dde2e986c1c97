// The furniture pictures of the generated bundle, read back as the app finds them ("<asset
// name>.png" at the top of the resource folder) and checked against the built-in style
// tables the catalog answers from: every name is there at its style's aspect with a
// silhouette, the tree perches are solid under the pet and clear above it, the ball hangs
// at its rest centre, and the front covers lie over their occluders.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/ResourceFolder.hpp"
#include "props/MacPropCatalog.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

const fs::path kArtBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};
// Furniture pictures are drawn at two pixels a point.
constexpr int kPixelsPerPt = 2;
// The hit silhouette counts a pixel whose alpha is above this.
constexpr int kSilhouetteAlpha = 17;
// Perch ends are rounded; spans are checked this far (U) inside each end.
constexpr double kSpanInsetU = 0.02;
// Solid this far (U) below a perch line, clear from this far above it.
constexpr double kBelowPerchU = 0.02;
constexpr double kAbovePerchU = 0.02;
// A middle perch is clear in a band this tall (U) above it (higher up the top platform or
// the ball may reach over its span).
constexpr double kMidPerchClearBandU = 0.1;
// A top front rim lies within this far (U) below the perch line.
constexpr double kRimDepthU = 0.1;
// The panel grab looks for transparent pixels in a square of this side (U of the width)
// at each corner of a placed picture.
constexpr double kCornerU = 0.03;
// A front cover's edges lie within this far (U) of its occluder's (the outline's width).
constexpr double kFrontEdgeToleranceU = 0.015;
// A front cover is solid over its occluder this far (U) inside the occluder's edges.
constexpr double kFrontInsetU = 0.03;
// Whole bundle limit (movies, stills and furniture).
constexpr std::uintmax_t kMaxBundleBytes = 120ull * 1024 * 1024;

// ---------------------------------------------------------------- pictures

struct Art {
    QImage image;  // non-premultiplied ARGB

    bool loaded() const { return !image.isNull(); }
    int px(double u) const { return std::clamp(static_cast<int>(std::floor(u * image.width())), 0, image.width() - 1); }
    int py(double v) const { return std::clamp(static_cast<int>(std::floor(v * image.height())), 0, image.height() - 1); }
    int alpha(int x, int y) const { return qAlpha(image.pixel(x, y)); }
    int alphaAt(double u, double v) const { return alpha(px(u), py(v)); }
    bool solidAt(double u, double v) const { return alphaAt(u, v) > kSilhouetteAlpha; }
    bool solid(int x, int y) const { return alpha(x, y) > kSilhouetteAlpha; }
    // Smallest pixel rectangle holding every silhouette pixel; empty when there is none.
    QRect silhouetteBox() const {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (solid(x, y)) box |= QRect(x, y, 1, 1);
        return box;
    }
};

Art load(const std::string& assetName) {
    const DirectoryResourceFolder folder(kArtBundle);
    const auto path = folder.find(assetName, "png");
    if (!path) return {};
    return {QImage(QString::fromStdString(path->string())).convertToFormat(QImage::Format_ARGB32)};
}

const MacPropCatalog::BuiltIns& builtIns() {
    static const MacPropCatalog::BuiltIns tables = MacPropCatalog::BuiltIns::make();
    return tables;
}

// What a picture shows: the furniture itself, or a layer drawn over or under it.
enum class Role { furniture, overlay };

struct Asset {
    std::string name;
    Size size;
    Role role = Role::furniture;
};

void PrintTo(const Asset& a, std::ostream* os) { *os << a.name; }

std::vector<Asset> catalogAssets() {
    std::vector<Asset> out;
    std::set<std::string> seen;
    auto add = [&](const std::optional<std::string>& name, Size size, Role role) {
        if (name && seen.insert(*name).second) out.push_back({*name, size, role});
    };
    for (const auto& t : builtIns().trees) {
        add(t.style.assetName, t.style.size, Role::furniture);
        add(t.noBallAssetName, t.style.size, Role::furniture);
        add(t.awayAssetName, t.style.size, Role::furniture);
        add(t.awayNoBallAssetName, t.style.size, Role::furniture);
        add(t.ballAssetName, t.style.size, Role::overlay);
        add(t.topRimFrontAssetName, t.style.size, Role::overlay);
    }
    for (const auto& m : builtIns().mats) {
        add(m.style.assetName, m.style.size, Role::furniture);
        add(m.rest.frontMaskAssetName, m.style.size, Role::overlay);
    }
    for (const auto& a : builtIns().accessories) {
        add(a.style.assetName, a.style.size, Role::furniture);
        if (a.rest) add(a.rest->frontMaskAssetName, a.style.size, Role::overlay);
    }
    for (const auto& w : builtIns().wands) add(w.style.assetName, w.style.size, Role::furniture);
    return out;
}

std::string testName(const testing::TestParamInfo<Asset>& info) { return info.param.name; }

// ---------------------------------------------------------------- every picture

class CatalogPicture : public testing::TestWithParam<Asset> {};

TEST_P(CatalogPicture, loadsAtTwicePointsOfItsStyleSize) {
    const Asset& a = GetParam();
    const Art art = load(a.name);
    ASSERT_TRUE(art.loaded()) << "no " << a.name << ".png in " << kArtBundle;
    EXPECT_EQ(art.image.width(), static_cast<int>(std::lround(a.size.width * kPixelsPerPt)));
    EXPECT_EQ(art.image.height(), static_cast<int>(std::lround(a.size.height * kPixelsPerPt)));
    // Aspect-fit into the style's frame leaves no letterbox.
    EXPECT_DOUBLE_EQ(double(art.image.width()) * a.size.height, double(art.image.height()) * a.size.width);
}

TEST_P(CatalogPicture, hasASilhouette) {
    const Art art = load(GetParam().name);
    ASSERT_TRUE(art.loaded());
    const QRect box = art.silhouetteBox();
    ASSERT_FALSE(box.isEmpty());
    // More than a speck: the silhouette grid (96 cells on the long side) sees it.
    const int cell = std::max(art.image.width(), art.image.height()) / 96;
    EXPECT_GT(box.width(), 2 * cell);
    EXPECT_GT(box.height(), 2 * cell);
}

INSTANTIATE_TEST_SUITE_P(Furniture, CatalogPicture, testing::ValuesIn(catalogAssets()), testName);

std::vector<Asset> furnitureAssets() {
    std::vector<Asset> out;
    for (const Asset& a : catalogAssets())
        if (a.role == Role::furniture) out.push_back(a);
    return out;
}

class FurniturePicture : public testing::TestWithParam<Asset> {};

TEST_P(FurniturePicture, isTransparentInItsCorners) {
    const Asset& a = GetParam();
    const Art art = load(a.name);
    ASSERT_TRUE(art.loaded());
    const int side = std::max(2, static_cast<int>(std::ceil(kCornerU * art.image.width())));
    const int w = art.image.width(), h = art.image.height();
    for (const QPoint origin : {QPoint(0, 0), QPoint(w - side, 0), QPoint(0, h - side), QPoint(w - side, h - side)}) {
        int worst = 0;
        for (int y = origin.y(); y < origin.y() + side; ++y)
            for (int x = origin.x(); x < origin.x() + side; ++x) worst = std::max(worst, art.alpha(x, y));
        EXPECT_EQ(worst, 0) << "corner at " << origin.x() << "," << origin.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Furniture, FurniturePicture, testing::ValuesIn(furnitureAssets()), testName);

TEST(PropArtBundle, holdsNoFurniturePictureTheCatalogDoesNotName) {
    std::set<std::string> named;
    for (const Asset& a : catalogAssets()) named.insert(a.name + ".png");
    ASSERT_FALSE(named.empty());
    // Pictures the festival decor and the welcome draw, which are no furniture.
    for (const char* decor : {"MacPropXmasTree", "MacPropXmasGiftClosed", "MacPropXmasGiftOpen", "MacPropCnyGiftOpen",
                              "MacPropCnyTangerine", "MacPropXmasSnowLedge", "MacPropXmasStocking", "MacPropCnyLantern",
                              "MacPropLily", "MacPropBoxSealed"})
        named.insert(std::string(decor) + ".png");
    for (const auto& entry : fs::directory_iterator(kArtBundle)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("MacProp")) {
            EXPECT_TRUE(named.contains(file)) << file;
        }
    }
}

TEST(PropArtBundle, staysUnderItsSizeLimit) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kArtBundle))
        if (entry.is_regular_file()) total += entry.file_size();
    EXPECT_GT(total, 0u);
    EXPECT_LT(total, kMaxBundleBytes);
}

// ---------------------------------------------------------------- trees

struct TreePicture {
    std::string name;
    MacTreeStyle style;
};

void PrintTo(const TreePicture& t, std::ostream* os) { *os << t.name; }
std::string treeName(const testing::TestParamInfo<TreePicture>& info) { return info.param.name; }

// Every picture that shows the tree itself (with or without its ball, home or away).
std::vector<TreePicture> treePictures() {
    std::vector<TreePicture> out;
    for (const auto& t : builtIns().trees)
        for (const auto& name : {std::optional(t.style.assetName), t.noBallAssetName, t.awayAssetName, t.awayNoBallAssetName})
            if (name) out.push_back({*name, t});
    return out;
}

std::vector<TreePicture> treesWith(std::optional<std::string> MacTreeStyle::*field) {
    std::vector<TreePicture> out;
    for (const auto& t : builtIns().trees)
        if (const auto& name = t.*field) out.push_back({*name, t});
    return out;
}

// Pixel columns over a span, inset from its rounded ends.
std::vector<int> columns(const Art& art, MacPropSpanU span) {
    std::vector<int> xs;
    for (int x = art.px(span.lower + kSpanInsetU); x <= art.px(span.upper - kSpanInsetU); ++x) xs.push_back(x);
    return xs;
}

// Columns of the span with no solid pixel at `v`.
std::vector<int> holesAlong(const Art& art, MacPropSpanU span, double v) {
    std::vector<int> holes;
    for (int x : columns(art, span))
        if (!art.solid(x, art.py(v))) holes.push_back(x);
    return holes;
}

// Solid pixels of the span between two heights (U, inclusive).
int solidPixelsIn(const Art& art, MacPropSpanU span, double fromV, double toV) {
    int count = 0;
    for (int x : columns(art, span))
        for (int y = art.py(fromV); y <= art.py(toV); ++y) count += art.solid(x, y) ? 1 : 0;
    return count;
}

class TreeTopPerch : public testing::TestWithParam<TreePicture> {};

TEST_P(TreeTopPerch, isSolidUnderThePetAndClearAbove) {
    const TreePicture& t = GetParam();
    const Art art = load(t.name);
    ASSERT_TRUE(art.loaded()) << t.name;
    const auto holes = holesAlong(art, t.style.perchTopSpanU, t.style.perchTop.y + kBelowPerchU);
    EXPECT_TRUE(holes.empty()) << holes.size() << " clear columns under the top perch, first at x " << holes.front();
    EXPECT_EQ(solidPixelsIn(art, t.style.perchTopSpanU, 0, t.style.perchTop.y - kAbovePerchU), 0);
    // The perch point itself stands on the platform.
    EXPECT_TRUE(art.solidAt(t.style.perchTop.x, t.style.perchTop.y + kBelowPerchU));
}

INSTANTIATE_TEST_SUITE_P(Furniture, TreeTopPerch, testing::ValuesIn(treePictures()), treeName);

std::vector<TreePicture> treePicturesWithMiddlePerch() {
    std::vector<TreePicture> out;
    for (const TreePicture& t : treePictures())
        if (t.style.perchMid && t.style.perchMidSpanU) out.push_back(t);
    return out;
}

class TreeMiddlePerch : public testing::TestWithParam<TreePicture> {};

TEST_P(TreeMiddlePerch, isSolidUnderThePetAndClearAbove) {
    const TreePicture& t = GetParam();
    const Art art = load(t.name);
    ASSERT_TRUE(art.loaded()) << t.name;
    const MacPropSpanU span = *t.style.perchMidSpanU;
    const double v = t.style.perchMid->y;
    const auto holes = holesAlong(art, span, v + kBelowPerchU);
    EXPECT_TRUE(holes.empty()) << holes.size() << " clear columns under the middle perch, first at x " << holes.front();
    EXPECT_EQ(solidPixelsIn(art, span, v - kMidPerchClearBandU, v - kAbovePerchU), 0);
    EXPECT_TRUE(art.solidAt(t.style.perchMid->x, v + kBelowPerchU));
}

INSTANTIATE_TEST_SUITE_P(Furniture, TreeMiddlePerch, testing::ValuesIn(treePicturesWithMiddlePerch()), treeName);

class TreeTopRim : public testing::TestWithParam<TreePicture> {};

TEST_P(TreeTopRim, coversThePerchFrontOnly) {
    const TreePicture& t = GetParam();
    const Art art = load(t.name);
    ASSERT_TRUE(art.loaded()) << t.name;
    const MacPropSpanU span = t.style.perchTopSpanU;
    const double v = t.style.perchTop.y;
    // Every column of the perch has rim just below the perch line...
    for (int x : columns(art, span)) {
        bool any = false;
        for (int y = art.py(v); y <= art.py(v + kRimDepthU) && !any; ++y) any = art.solid(x, y);
        EXPECT_TRUE(any) << "no rim under x " << x;
        if (!any) break;
    }
    // ...nothing above it, and nothing of the rest of the tree.
    EXPECT_EQ(solidPixelsIn(art, span, 0, v - kAbovePerchU), 0);
    const QRect box = art.silhouetteBox();
    EXPECT_LT(box.bottom(), art.py(0.6));
}

INSTANTIATE_TEST_SUITE_P(Furniture, TreeTopRim,
                         testing::ValuesIn(treesWith(&MacTreeStyle::topRimFrontAssetName)), treeName);

class TreeBall : public testing::TestWithParam<TreePicture> {};

TEST_P(TreeBall, hangsFromItsPivotWithItsCentreOnTheRestCentre) {
    const MacTreeStyle& style = GetParam().style;
    ASSERT_TRUE(style.ballPivot && style.ballRestCenter && style.noBallAssetName);
    const Art ball = load(*style.ballAssetName);
    ASSERT_TRUE(ball.loaded());
    const Point pivot = *style.ballPivot, rest = *style.ballRestCenter;
    const int cx = ball.px(rest.x), cy = ball.py(rest.y);
    ASSERT_TRUE(ball.solid(cx, cy));
    // The ball's widest row is centred on the rest centre...
    int left = cx, right = cx;
    while (left > 0 && ball.solid(left - 1, cy)) --left;
    while (right + 1 < ball.image.width() && ball.solid(right + 1, cy)) ++right;
    EXPECT_NEAR((left + right) / 2.0, cx, 2.0);
    // ...and round: its bottom lies a radius below the centre.
    const double radius = (right - left + 1) / 2.0;
    int bottom = cy;
    while (bottom + 1 < ball.image.height() && ball.solid(cx, bottom + 1)) ++bottom;
    EXPECT_NEAR(bottom - cy, radius, 3.0);
    // The string starts at the pivot; nothing lies above it or far beside the ball.
    const QRect box = ball.silhouetteBox();
    EXPECT_NEAR(box.top(), ball.py(pivot.y), 3.0);
    EXPECT_LE(box.width(), 2 * radius + 6);
    EXPECT_TRUE(ball.solidAt(pivot.x, pivot.y + 0.01));
}

TEST_P(TreeBall, showsInTheWholeTreeAndNotInTheTreeWithoutIt) {
    const MacTreeStyle& style = GetParam().style;
    ASSERT_TRUE(style.ballRestCenter && style.noBallAssetName);
    const Point rest = *style.ballRestCenter;
    const Art whole = load(style.style.assetName), bare = load(*style.noBallAssetName);
    ASSERT_TRUE(whole.loaded() && bare.loaded());
    EXPECT_TRUE(whole.solidAt(rest.x, rest.y));
    // The ball image swings in front of clear space: none of the bare tree lies under it.
    EXPECT_EQ(bare.alphaAt(rest.x, rest.y), 0);
    if (style.awayNoBallAssetName) {
        const Art away = load(*style.awayNoBallAssetName);
        ASSERT_TRUE(away.loaded());
        EXPECT_EQ(away.alphaAt(rest.x, rest.y), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Furniture, TreeBall, testing::ValuesIn(treesWith(&MacTreeStyle::ballAssetName)), treeName);

TEST(TreeAway, pictureDiffersFromTheHomeOne) {
    for (const auto& t : builtIns().trees) {
        const std::pair<std::optional<std::string>, std::optional<std::string>> pairs[] = {
            {t.awayAssetName, t.style.assetName}, {t.awayNoBallAssetName, t.noBallAssetName}};
        for (const auto& [away, home] : pairs) {
            if (!away || !home) continue;
            const Art a = load(*away), h = load(*home);
            ASSERT_TRUE(a.loaded() && h.loaded()) << *away;
            EXPECT_NE(a.image, h.image) << *away;
        }
    }
}

// ---------------------------------------------------------------- mats and accessories

struct RestPicture {
    std::string name;
    Size size;
    MacPropRest rest;
};

void PrintTo(const RestPicture& r, std::ostream* os) { *os << r.name; }
std::string restName(const testing::TestParamInfo<RestPicture>& info) { return info.param.name; }

std::vector<RestPicture> restPictures() {
    std::vector<RestPicture> out;
    for (const auto& m : builtIns().mats) out.push_back({m.style.assetName, m.style.size, m.rest});
    for (const auto& a : builtIns().accessories)
        if (a.rest) out.push_back({a.style.assetName, a.style.size, *a.rest});
    return out;
}

std::vector<RestPicture> frontCovers() {
    std::vector<RestPicture> out;
    for (const RestPicture& r : restPictures())
        if (r.rest.frontMaskAssetName && r.rest.normalizedOccluder()) out.push_back(r);
    return out;
}

class RestedProp : public testing::TestWithParam<RestPicture> {};

TEST_P(RestedProp, isSolidWhereThePetRests) {
    const RestPicture& r = GetParam();
    const Art art = load(r.name);
    ASSERT_TRUE(art.loaded()) << r.name;
    // The resting feet stand `lift` above the bottom edge (a mat at or under the floor: low on it).
    const double v = r.rest.lift > 0 ? 1 - r.rest.lift / r.size.height : 0.9;
    EXPECT_TRUE(art.solidAt(0.5, v));
}

INSTANTIATE_TEST_SUITE_P(Furniture, RestedProp, testing::ValuesIn(restPictures()), restName);

class FrontCover : public testing::TestWithParam<RestPicture> {};

TEST_P(FrontCover, liesOverItsOccluder) {
    const RestPicture& r = GetParam();
    const Rect occ = *r.rest.normalizedOccluder();
    const Art front = load(*r.rest.frontMaskAssetName);
    ASSERT_TRUE(front.loaded());
    const QRect box = front.silhouetteBox();
    ASSERT_FALSE(box.isEmpty());
    const double w = front.image.width(), h = front.image.height();
    EXPECT_NEAR(box.left() / w, occ.minX(), kFrontEdgeToleranceU);
    EXPECT_NEAR((box.right() + 1) / w, occ.maxX(), kFrontEdgeToleranceU);
    EXPECT_NEAR(box.top() / h, occ.minY(), kFrontEdgeToleranceU);
    // It covers the occluder down to its bottom edge (it may reach on to the floor).
    EXPECT_GE((box.bottom() + 1) / h, occ.maxY());
    int holes = 0;
    for (int y = front.py(occ.minY() + kFrontInsetU); y <= front.py(occ.maxY() - kFrontInsetU); ++y)
        for (int x = front.px(occ.minX() + kFrontInsetU); x <= front.px(occ.maxX() - kFrontInsetU); ++x)
            holes += front.solid(x, y) ? 0 : 1;
    EXPECT_EQ(holes, 0);
}

TEST_P(FrontCover, matchesThePropsOwnFront) {
    const RestPicture& r = GetParam();
    const Rect occ = *r.rest.normalizedOccluder();
    const Art prop = load(r.name), front = load(*r.rest.frontMaskAssetName);
    ASSERT_TRUE(prop.loaded() && front.loaded());
    ASSERT_EQ(prop.image.size(), front.image.size());
    // Over the occluder the cover is the prop's own front, pixel for pixel.
    int differing = 0, total = 0;
    for (int y = front.py(occ.minY() + kFrontInsetU); y <= front.py(occ.maxY() - kFrontInsetU); ++y)
        for (int x = front.px(occ.minX() + kFrontInsetU); x <= front.px(occ.maxX() - kFrontInsetU); ++x) {
            ++total;
            differing += prop.image.pixel(x, y) == front.image.pixel(x, y) ? 0 : 1;
        }
    EXPECT_EQ(differing, 0) << "of " << total;
}

INSTANTIATE_TEST_SUITE_P(Furniture, FrontCover, testing::ValuesIn(frontCovers()), restName);

// ---------------------------------------------------------------- wands

TEST(WandPicture, showsItsToyAtThePendantAndItsStringAtThePivot) {
    for (const auto& w : builtIns().wands) {
        const Art art = load(w.style.assetName);
        ASSERT_TRUE(art.loaded()) << w.style.assetName;
        EXPECT_TRUE(art.solidAt(w.pendant.x, w.pendant.y)) << w.style.assetName;
        EXPECT_TRUE(art.solidAt(w.pivot.x, w.pivot.y)) << w.style.assetName;
    }
}

}  // namespace
}  // namespace nappaw
