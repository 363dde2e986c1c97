// The root view's furniture layers: the tree drawn from its style's picture once the picture
// check passes, else the placeholder stretched over the layout's furniture rectangle.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <nlohmann/json.hpp>

#include "desktop/PlaygroundViewNeighbours.hpp"
#include "desktop/view/CatTreePlaceholderView.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "world/props/PlaygroundPropDrag.hpp"
#include "support/rootview/RootViewFixture.hpp"
#include "platform/ResourceFolder.hpp"
#include "world/props/TreeBall.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

const QColor kTreeMagenta(200, 30, 200);
const QColor kBoxRed(210, 30, 30);

class RootTreeLayerTest : public RootViewTest {
protected:
    RootTreeLayerTest() {
        QImage tree(247, 320, QImage::Format_ARGB32);
        tree.fill(kTreeMagenta);
        art.add("MacPropTree1", tree);
    }
    // The app's check: a picture shows when the folder has it.
    void installPictureCheck() {
        world->macPropImage = [this](std::string_view name, const std::optional<std::string>&) {
            return folder.find(name, "png").has_value();
        };
        // The layout is read again with the canvas.
        view->resize(view->size() + QSize(1, 0));
        loop.advance(0.1);
    }
};

TEST_F(RootTreeLayerTest, TheTreeStylesPictureStandsAtTheLayoutsRectangleOnceTheCheckPasses) {
    build(QSize(1200, 800));
    installPictureCheck();
    const Rect tree = world->catTreeRect();
    EXPECT_EQ(tree.size, (Size{247, 320}));
    const QImage image = render();
    const QColor low = image.pixelColor(static_cast<int>(tree.midX()), static_cast<int>(tree.minY() + 0.85 * tree.height()));
    EXPECT_TRUE(near(low, kTreeMagenta, 12));
}

TEST_F(RootTreeLayerTest, TheTopRimIsDrawnOverAPetOnTheTopPerch) {
    const QColor rimBlue(30, 50, 220);
    QImage rim(247, 320, QImage::Format_ARGB32);
    rim.fill(rimBlue);
    art.add("MacPropTree1TopFront", rim);
    build(QSize(1200, 800));
    installPictureCheck();
    world->setPetPos(world->homeSpotPoint());
    loop.advance(0.1);
    ASSERT_EQ(world->activity().value().kind, PlaygroundActivity::Kind::perchedTop);
    const Point pet = world->petPos().value();
    const Rect tree = world->catTreeRect();
    const QImage shot = render();
    // The pet's lower body reaches into the tree's frame: the rim there, the pet above it.
    EXPECT_TRUE(near(shot.pixelColor(static_cast<int>(pet.x), static_cast<int>(tree.minY() + 10)), rimBlue, 12));
    EXPECT_TRUE(near(shot.pixelColor(static_cast<int>(pet.x), static_cast<int>(pet.y)), kCatOrange, 30));
}

TEST_F(RootTreeLayerTest, TheBallHangsAsItsOwnLayerOverTheTreeDrawnWithoutIt) {
    // tree1: its picture without the ball, and the ball on a tree-sized canvas at its rest centre.
    const QColor noBallGreen(30, 170, 60);
    const QColor ballBlue(30, 50, 220);
    QImage noBall(247, 320, QImage::Format_ARGB32);
    noBall.fill(noBallGreen);
    art.add("MacPropTree1NoBall", noBall);
    QImage ball(247, 320, QImage::Format_ARGB32);
    ball.fill(Qt::transparent);
    QPainter p(&ball);
    p.setPen(Qt::NoPen);
    p.setBrush(ballBlue);
    p.drawEllipse(QPointF(0.459 * 247, 0.344 * 320), 14, 14);
    p.end();
    art.add("MacPropTree1Ball", ball);
    build(QSize(1200, 800));
    installPictureCheck();
    const Rect tree = world->catTreeRect();
    const QImage shot = render();
    const auto at = [&](double u, double v) {
        return shot.pixelColor(static_cast<int>(tree.minX() + u * tree.width()), static_cast<int>(tree.minY() + v * tree.height()));
    };
    EXPECT_TRUE(near(at(0.459, 0.344), ballBlue, 12));
    EXPECT_TRUE(near(at(0.459, 0.85), noBallGreen, 12)) << "the tree without its ball, not the whole picture";
}

TEST_F(RootTreeLayerTest, WithoutThePictureCheckThePlaceholderTreeStands) {
    build(QSize(1200, 800));
    const Rect tree = world->catTreeRect();
    EXPECT_EQ(tree.size, (Size{184, 340}));
    const QImage image = render();
    for (double v : {0.3, 0.6, 0.85}) {
        const QColor c = image.pixelColor(static_cast<int>(tree.midX()), static_cast<int>(tree.minY() + v * tree.height()));
        EXPECT_FALSE(near(c, kTreeMagenta, 12)) << v;
    }
}

// The app's neighbours in small: the world's placements and wiggles.
class WorldProps final : public PlaygroundViewNeighbours {
public:
    explicit WorldProps(PlaygroundWorld& world) : world_(world) {}
    std::vector<MacPropPlacement> propPlacements() const override { return world_.propsFamily().propPlacements(); }
    std::map<std::string, OccupiedPropWiggleTransform> propWiggleTransforms() const override {
        return world_.treeBallFamily().propWiggleTransforms().value();
    }

private:
    PlaygroundWorld& world_;
};

// A box put out, its picture in the folder, a view that reads the world's placements.
class RootPropLayerTest : public RootTreeLayerTest {
protected:
    void SetUp() override {
        QImage box(120, 110, QImage::Format_ARGB32);
        box.fill(kBoxRed);
        art.add("MacPropBox", box);
        defaults.set("mac.props.accessories.v1", nlohmann::json::array({"box"}));
        build(QSize(1200, 800));
        neighbours = std::make_unique<WorldProps>(*world);
        view = std::make_unique<PlaygroundRootView>(PlaygroundRootViewServices{.world = world,
                                                                               .runLoop = loop,
                                                                               .skins = *skins,
                                                                               .params = params,
                                                                               .reduceMotion = reduceMotion,
                                                                               .silhouettes = silhouettes,
                                                                               .images = images,
                                                                               .notifications = &notifications,
                                                                               .neighbours = neighbours.get()});
        view->resize(QSize(1200, 800));
        view->show();
        installPictureCheck();
    }
    void TearDown() override { view.reset(); }

    std::optional<MacPropPlacement> placedBox() const {
        for (const auto& row : view->propRows())
            if (row.placement.id == "box") return row.placement;
        return std::nullopt;
    }

    std::unique_ptr<WorldProps> neighbours;
};

TEST_F(RootPropLayerTest, APlacedPropIsDrawnFromItsPictureAndNamedForScreenReaders) {
    const auto box = placedBox();
    ASSERT_TRUE(box);
    const QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(static_cast<int>(box->rect.midX()), static_cast<int>(box->rect.midY())), kBoxRed, 12));
    const auto elements = view->accessibleElements();
    const auto found = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.key == "prop/box"; });
    ASSERT_NE(found, elements.end());
    EXPECT_EQ(found->name, QStringLiteral("摆件（可以沿屏幕底边拖动换位置）"));
}

TEST_F(RootPropLayerTest, ThePetRestingInTheBoxIsCoveredByTheBoxsLowerPart) {
    // Under Reduce Motion a visit puts the pet straight into its rest.
    reduceMotion.set(true);
    loop.advance(0.1);
    ASSERT_TRUE(world->propsFamily().maybeVisitProp());
    loop.advance(0.1);
    ASSERT_EQ(world->propsFamily().visitingPropID().value(), std::optional<std::string>("box"));
    const auto box = placedBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->rest && box->rest->frontCoverFraction > 0);
    EXPECT_TRUE(view->petEnclosureClip().has_value()) << "the pet layer is clipped to the box";
    const QImage image = render();
    // The pet sits low in the box; the box's bottom share is drawn over it.
    const int x = static_cast<int>(box->rect.midX());
    EXPECT_TRUE(near(image.pixelColor(x, static_cast<int>(box->rect.maxY() - 30)), kBoxRed, 12));
    EXPECT_TRUE(near(image.pixelColor(x, static_cast<int>(box->rect.maxY() - 0.55 * box->rect.height())), kBoxRed, 12));
}

// The same scene with a tree whose picture is clear, so the guide behind it shows.
class RootSnapLineTest : public RootPropLayerTest {
protected:
    RootSnapLineTest() {
        QImage clearTree(247, 320, QImage::Format_ARGB32);
        clearTree.fill(Qt::transparent);
        art.add("MacPropTree1", clearTree);
    }
};

TEST_F(RootSnapLineTest, ADraggedPropShowsTheLineOfTheSurfaceItSnapsToBehindTheFurniture) {
    // The pet and its shadow stand aside, on the floor at the left.
    world->setActivity(PlaygroundActivity::Kind::groundPaused);
    world->setPetPos({120, world->floorY()});
    loop.advance(0.1);
    const auto box = placedBox();
    ASSERT_TRUE(box);
    // The tree's top perch: a surface above the floor.
    std::optional<MacPropSupportSurface> perch;
    for (const auto& surface : world->propsFamily().supportSurfaces("box")) {
        if (surface.kind != MacPropSupportKind::floor && surface.maxX - surface.minX > 40) {
            perch = surface;
            break;
        }
    }
    ASSERT_TRUE(perch);
    const double targetX = (perch->minX + perch->maxX) / 2;
    const double startX = world->propsFamily().propNormalizedX("box", box) * world->canvasSize().value().width;
    world->propsFamily().propDragChanged("box", targetX - startX, perch->surfaceY - box->rect.maxY());
    loop.advance(0.1);
    const auto line = world->propsFamily().activePropDragSnapLine().value();
    ASSERT_TRUE(line);
    const QImage image = render();
    // The line's end, beside the dragged box, is a mint capsule; under the box the box shows.
    const QColor mint(168, 224, 192);
    const auto at = [&](double x, double y) { return image.pixelColor(static_cast<int>(x), static_cast<int>(y)); };
    // The box stands on the line: the line's lower half shows under the box's bottom edge,
    // its upper half is hidden behind the box.
    const double midX = (line->minX + line->maxX) / 2;
    EXPECT_TRUE(near(at(midX, line->y + 1), mint, 12));
    EXPECT_TRUE(near(at(midX, line->y - 1.5), kBoxRed, 12));
    world->propsFamily().propDragEnded(true);
    loop.advance(0.1);
    EXPECT_FALSE(world->propsFamily().activePropDragSnapLine().value());
    EXPECT_FALSE(near(render().pixelColor(static_cast<int>(midX), static_cast<int>(line->y + 1)), mint, 12));
}

TEST(CatTreePlaceholderSizingTest, ThePlaceholderIsStretchedOverTheFrameItIsGiven) {
    // The cushion's own size is 172 × 92; given twice that, its base reaches near both sides.
    QImage image(344, 184, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    CatTreePlaceholderView{.kind = MacFurnitureKind::cushion}.paint(p, QRectF(0, 0, 344, 184), nullptr);
    p.end();
    EXPECT_GT(image.pixelColor(40, 92).alpha(), 200);
    EXPECT_GT(image.pixelColor(300, 92).alpha(), 200);
    EXPECT_EQ(image.pixelColor(172, 20).alpha(), 0);
}

}  // namespace
}  // namespace nappaw::test
