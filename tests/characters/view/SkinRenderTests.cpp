// Every built-in skin rendered offscreen: something is drawn, it stands on the foot line,
// it is centred on the foot point, and facing left mirrors it.
#include <gtest/gtest.h>

#include "characters/SkinCatalog.hpp"
#include "characters/view/BuiltinSkins.hpp"
#include "characters/view/PhotoArtSkins.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "clips/view/RenderProbe.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {
namespace {

using S = CharacterState;
// Limits below are fractions of this size, so they scale with it.
constexpr double kSize = 100;

// Member order matters: the folder is built from the art directory and the image library from the
// folder, so each must be declared after the one it uses.
struct SkinRender : ::testing::Test {
    testing::FixtureArt art;
    DirectoryResourceFolder folder{art.dir()};
    std::shared_ptr<ArtImageLibrary> images = std::make_shared<ArtImageLibrary>(folder);
    std::vector<std::shared_ptr<const CharacterSkin>> skins;
    // On the 200 by 220 canvas this leaves 170 pixels above the foot line and 50 below, enough to
    // see drawing that strays past either limit.
    const QPointF foot{100, 170};

    void SetUp() override {
        for (const char* name :
             {"Diz77V4ArtSit", "Diz77V4ArtLoaf", "Diz77V4ArtMaster", "Diz77V4ArtCurlSleep", "Diz77V4ArtStand",
              "ElevenPhotoArtSit", "ElevenPhotoArtLoaf", "ElevenPhotoArtStretch", "ElevenPhotoArtCurl",
              "ElevenPhotoArtCurious", "ElevenPhotoArtAirplane", "ElevenPhotoArtYawn", "ZoduPhotoArtSit",
              "ZoduPhotoArtDown", "ZoduPhotoArtPlayBow", "ZoduPhotoArtHappy", "ZoduPhotoArtCurl", "ZoduPhotoArtTilt",
              "ZoduPhotoArtEarsBack", "ZoduPhotoArtBack", "ZoduPhotoArtYawn", "EmojiArtIdle", "EmojiArtSquish",
              "EmojiArtStretch", "EmojiArtHappy", "EmojiArtDozing", "EmojiArtWaking", "EmojiArtPressFace",
              "EmojiArtPlead", "EmojiArtPout"})
            art.addPicture(name);
        // The skins are made after the pictures are written, so the test works whether a picture
        // is loaded now or at first drawing.
        skins = makeBuiltinSkins(images);
    }
    QImage render(const CharacterSkin& skin, const CharacterInput& input, PetFacing facing = PetFacing::right,
                  const PetViewEnvironment& env = {}) {
        return testing::renderView(*skin.makeView(input, kSize), QSize(200, 220), foot, env, facing);
    }
};

TEST_F(SkinRender, BuiltinSkinsInTheirFixedOrder) {
    std::vector<std::string> ids;
    for (const auto& skin : skins) ids.push_back(skin->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"builtin.77art", "builtin.pelko", "builtin.emoji3d", "builtin.zodu",
                                             "builtin.11"}));
    EXPECT_EQ(skins[2]->displayName(), "\U0001FAEA");
    EXPECT_EQ(skins[3]->displayName(), "Zodu");
    EXPECT_EQ(skins[4]->displayName(), "11");
}

TEST_F(SkinRender, EverySkinInEverySupportedPoseStandsOnTheFootLineAndMirrors) {
    for (const auto& skin : skins) {
        for (S state : skin->supportedStates()) {
            CharacterInput input;
            input.state = state;
            input.frame.lean = 0.25;  // gives the vector blob a handedness
            input.frame.bulge = 0.5;
            const std::string what = skin->id() + " " + std::string(rawValue(state));
            const QImage right = render(*skin, input);
            const auto p = testing::probe(right);
            // Stops here when almost nothing was drawn, since the edge and centre checks below
            // would mean little on an empty image.
            ASSERT_GT(p.opaque, 300) << what;
            // Everything stands on the foot line: nothing below it, and the pet reaches up.
            EXPECT_LE(p.bottomEdge(), foot.y() + 1) << what;
            // With size 100 the lowest pixel must lie between 154 and 171, and the top must be at
            // 125 or higher.
            EXPECT_GE(p.bottomEdge(), foot.y() - 0.16 * kSize) << what;
            EXPECT_LE(p.bounds.top(), foot.y() - 0.45 * kSize) << what;
            // Leaning poses may drift up to 20 pixels sideways; upright ones get a tighter limit
            // in the next test.
            EXPECT_NEAR(p.centreX(), foot.x(), 0.2 * kSize) << what;
            const QImage left = render(*skin, input, PetFacing::left);
            // A symmetric image would match its mirror image even if facing were ignored, so the
            // pose has to be lopsided first.
            ASSERT_TRUE(testing::isAsymmetric(right)) << what;
            EXPECT_LT(testing::mirrorMismatch(right, left), 0.01) << what;
        }
    }
}

TEST_F(SkinRender, UprightPosesAreCentredOnTheFootPoint) {
    for (const auto& skin : skins) {
        const QImage image = render(*skin, CharacterInput{});
        EXPECT_NEAR(testing::probe(image).centreX(), foot.x(), 1.5) << skin->id();
    }
}

TEST_F(SkinRender, ExternalShadowRemovesTheCatsShadowButNotTheEmojis) {
    PetViewEnvironment external;
    external.externalContactShadow = true;
    // This second art folder gets no pictures, unlike the fixture's own.
    testing::FixtureArt empty;
    DirectoryResourceFolder emptyFolder{empty.dir()};
    auto none = std::make_shared<ArtImageLibrary>(emptyFolder);
    // Without pictures only the shadow can show.
    for (PhotoArtKind kind : {PhotoArtKind::eleven, PhotoArtKind::zodu, PhotoArtKind::emoji}) {
        PhotoArtSkin skin(kind, none);
        // Shows that a shadow is drawn by default. Without this, the zero expected below could
        // also mean the skin never draws one.
        EXPECT_GT(testing::probe(render(skin, CharacterInput{})).opaque, 0) << skin.id();
        const int withExternal = testing::probe(render(skin, CharacterInput{}, PetFacing::right, external)).opaque;
        if (kind == PhotoArtKind::emoji) {
            EXPECT_GT(withExternal, 0);
        } else {
            EXPECT_EQ(withExternal, 0) << skin.id();
        }
    }
}

TEST_F(SkinRender, CatAndDogAreMaskedAboveTheirBox) {
    // A very tall picture, lifted: nothing shows more than 1.4 sizes above the foot line.
    testing::FixtureArt tall;
    // At 40 by 400 the picture is ten times as tall as it is wide, so it pushes against the upper
    // limit.
    tall.addPicture("ElevenPhotoArtSit", 40, 400);
    DirectoryResourceFolder tallFolder{tall.dir()};
    ElevenArtSkin skin(std::make_shared<ArtImageLibrary>(tallFolder));
    CharacterInput input;
    input.frame.lift = -0.6;
    const auto p = testing::probe(render(skin, input));
    // An empty image would say nothing about the mask, so something must be visible.
    EXPECT_GT(p.opaque, 0);
    // The limit is 170 - 140 - 1 = 29, well inside the canvas, so the mask and not the image edge
    // has to do the cutting.
    EXPECT_GE(p.bounds.top(), foot.y() - 1.4 * kSize - 1);
}

}  // namespace
}  // namespace nappaw
