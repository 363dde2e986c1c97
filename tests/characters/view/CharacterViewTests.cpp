/*
 * Draws the character view into an off-screen image and checks which skin it picks, which state
 * that skin is asked for and where the pet lands. The fixture joins a skin catalog to in-memory
 * defaults, two fixture pictures and one custom skin that records its requests. Tests change the
 * saved skin or the view's override, then read the resolved values or probe the pixels. The
 * animated view runs on a manual loop, so time moves only when a test advances it.
 */
#include "characters/view/CharacterView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "characters/view/AnimatedCharacterView.hpp"
#include "characters/view/BuiltinSkins.hpp"
#include "characters/view/PelkoSkin.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "clips/view/RenderProbe.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// Widgets need a QApplication before the first one is built, so it is made in an environment that
// runs ahead of all tests. Qt keeps references to argc and argv for the application's whole life,
// which is why they are static.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "characters_view_tests";
        static char* argv[] = {name, nullptr};
        // An application that already exists is used as it is; app_ then stays null and the
        // teardown leaves that application alone.
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A custom skin that draws like the blob (basic poses only) and remembers what it was asked.
class RecordingBasicSkin final : public CharacterSkin {
public:
    // Mutable because makeView is const but has to record the state it was given.
    mutable std::vector<CharacterState> drawn;
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    // Claiming only the basic states forces the view to replace any other state before it calls
    // makeView.
    const CharacterStateSet& supportedStates() const override { return CharacterStates::basicStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput& input, double size) const override {
        drawn.push_back(input.state);
        return blob_.makeView(input, size);
    }

private:
    std::string id_ = "custom.blob";
    PelkoSkin blob_;
};

struct OneCustomSkin final : CustomSkinSource {
    std::shared_ptr<const CharacterSkin> skin;
    std::shared_ptr<const CharacterSkin> customSkin(std::string_view id) const override {
        return skin && skin->id() == id ? skin : nullptr;
    }
};

struct CharacterViewTest : ::testing::Test {
    testing::FixtureArt art;
    // Built from art's folder, so art has to be declared first.
    DirectoryResourceFolder folder{art.dir()};
    ManualRunLoop loop;
    MemoryDefaults standard;
    NotificationCenter notifications;
    NoWidgetReloader widgets;
    std::unique_ptr<SkinCatalog> catalog;
    std::shared_ptr<RecordingBasicSkin> basic = std::make_shared<RecordingBasicSkin>();
    OneCustomSkin custom;

    void SetUp() override {
        art.addPicture("Diz77V4ArtSit");
        art.addPicture("Diz77V4ArtLoaf");
        catalog = std::make_unique<SkinCatalog>(makeBuiltinSkins(std::make_shared<ArtImageLibrary>(folder)), standard,
                                                nullptr, notifications, widgets, loop);
        custom.skin = basic;
        catalog->setCustomSkinSource(&custom);
        // The installed list holds the bare pack id "blob", while the skin is chosen as
        // "custom.blob".
        standard.set(SkinCatalog::kInstalledPacksKey, nlohmann::json::array({"blob"}));
    }
    QImage grab(CharacterView& view) {
        view.resize(200, 200);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Only the children flag is passed, so no window background is painted and every opaque
        // pixel belongs to the pet. The view is 200 by 200, which puts its middle at 100, 100.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

TEST_F(CharacterViewTest, SavedSkinIsResolvedAndAnOverrideIsUsedUnchanged) {
    CharacterView view(*catalog, notifications);
    EXPECT_EQ(view.skinIDToDraw(), "builtin.77art");
    // No source offers "custom.gone", so the view falls back to the built-in art. The next saved
    // id is found and used, which shows that the saved value is read again on each call.
    standard.setString(SkinCatalog::kCurrentSkinKey, "custom.gone");
    EXPECT_EQ(view.skinIDToDraw(), "builtin.77art");
    standard.setString(SkinCatalog::kCurrentSkinKey, "custom.blob");
    EXPECT_EQ(view.skinIDToDraw(), "custom.blob");
    view.setSkinID("builtin.zodu");
    EXPECT_EQ(view.skinIDToDraw(), "builtin.zodu");
}

TEST_F(CharacterViewTest, ABasicSkinDrawsHitAsSquished) {
    CharacterView view(*catalog, notifications);
    view.setSkinID("custom.blob");
    CharacterInput input;
    input.state = CharacterState::hit;
    view.setInput(input);
    // The resolved state and the state recorded by the skin are both checked: the first shows the
    // mapping, the second that drawing uses it.
    EXPECT_EQ(view.resolvedInput().state, CharacterState::squished);
    const QImage image = grab(view);
    ASSERT_FALSE(basic->drawn.empty());
    EXPECT_EQ(basic->drawn.back(), CharacterState::squished);
    EXPECT_GT(testing::probe(image).opaque, 300);
}

TEST_F(CharacterViewTest, AWithheldSkinPreviewDrawsThe77Art) {
    CharacterView zodu(*catalog, notifications);
    zodu.setSkinID("builtin.zodu");
    CharacterView cat(*catalog, notifications);
    const QImage a = grab(zodu);
    const QImage b = grab(cat);
    // Without this count two blank images would also be equal and the comparison below would prove
    // nothing.
    EXPECT_GT(testing::probe(a).opaque, 300);
    EXPECT_EQ(a, b);
}

TEST_F(CharacterViewTest, RightToLeftLayoutNeverMirrorsThePet) {
    CharacterView plain(*catalog, notifications);
    QWidget rtlParent;
    rtlParent.setLayoutDirection(Qt::RightToLeft);
    CharacterView child(*catalog, notifications, &rtlParent);
    // A Qt child normally inherits its parent's layout direction, so the view has to hold its own
    // left-to-right setting against the parent.
    EXPECT_EQ(child.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(grab(plain), grab(child));
}

TEST_F(CharacterViewTest, PetStandsCentredInTheView) {
    CharacterView view(*catalog, notifications);
    view.setSizePt(100);
    // At size 100 the box is 98 points tall, so half of it, 49, lies below the middle at 100 and
    // the foot line falls at 149.
    const auto p = testing::probe(grab(view));
    // The 1.2 × 0.98 box is centred: its bottom (the foot line) is 49 points below the middle.
    EXPECT_NEAR(p.bottomEdge(), 100 + 49, 1.0);
    EXPECT_NEAR(p.centreX(), 100, 1.5);
}

TEST_F(CharacterViewTest, AnimatedViewTicksEveryQuarterSecondOnceShown) {
    AnimatedCharacterView view(*catalog, notifications, loop);
    view.setState(CharacterState::happy);
    view.setSkinID("builtin.77art");
    EXPECT_FALSE(view.isTicking());
    view.show();
    ASSERT_TRUE(view.isTicking());
    const auto& input = view.characterView().input();
    // The loop's clock in seconds less a fixed offset gives the expected time. It is checked
    // before any advance, so showing the view must set the time at once and not wait for the first
    // tick.
    const double t0 = loop.epochMillis() / 1000.0 - 978'307'200.0;
    EXPECT_NEAR(input.t, t0, 1e-6);
    EXPECT_EQ(input.state, CharacterState::happy);
    EXPECT_EQ(input.frame, JellyFrame{});
    EXPECT_EQ(input.seed, 0u);
    EXPECT_FALSE(input.isLive);
    EXPECT_FALSE(input.hitKind);
    loop.advance(0.25);
    EXPECT_NEAR(view.characterView().input().t, t0 + 0.25, 1e-6);
    // Half a second covers two ticks, so the time reaches t0 + 0.75 and matches the loop's clock
    // again.
    loop.advance(0.5);
    EXPECT_NEAR(view.characterView().input().t, t0 + 0.75, 1e-6);
}

}  // namespace
}  // namespace nappaw
