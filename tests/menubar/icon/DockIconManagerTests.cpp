// The application icon's choices, keys, caches and fallbacks, with a recording artist.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "platform/fake/FakeColorScheme.hpp"

namespace nappaw {
namespace {

// A picture that only says what it is.
class NamedPicture final : public DockPicture {
public:
    explicit NamedPicture(std::string name) : name(std::move(name)) {}
    int pixelWidth() const override { return 1; }
    int pixelHeight() const override { return 1; }
    std::string name;
};

// A null picture, or one of another type, reads as "none", because dynamic_cast gives null for
// both. In the expected texts "none" therefore stands for a missing background or portrait, or for
// a null icon handed to the target.
std::string nameOf(const DockPicture* picture) {
    const auto* named = dynamic_cast<const NamedPicture*>(picture);
    return named ? named->name : "none";
}

// Pictures here are texts: a drawn tile is named after its own inputs, so the name that reaches
// the target tells which background, appearance and portrait it was made from. The logs are
// mutable because the interface's drawing methods are const.
class RecordingArtist final : public DockIconArtist {
public:
    DockPictureRef asset(std::string_view name) const override {
        // A name outside the set gives null, so tests steer the manager's fallbacks by erasing and
        // inserting names, also while the manager is alive.
        if (!assets.contains(std::string(name))) return nullptr;
        return std::make_shared<NamedPicture>(std::string(name));
    }
    DockPictureRef customStill(std::string_view packId, std::span<const std::string> names) const override {
        ++stillLookups;
        // Each lookup must offer five candidate picture names. The fake answers by pack alone, so
        // changing a pack's entry shows whether the manager asked again or kept an old picture.
        EXPECT_EQ(names.size(), 5u);
        const auto it = packStills.find(std::string(packId));
        if (it == packStills.end()) return nullptr;
        return std::make_shared<NamedPicture>(it->second);
    }
    DockPictureRef drawTile(const DockPicture* background, bool isDark, const DockPicture* portrait) const override {
        // Logged before the picture is made, so the size of the log counts real draws. A tile
        // served from a cache adds no entry.
        tiles.push_back("tile(" + nameOf(background) + (isDark ? ",dark," : ",light,") + nameOf(portrait) + ")");
        return std::make_shared<NamedPicture>(tiles.back());
    }
    DockPictureRef drawPreviewSquare(const DockPicture* background, bool isDark,
                                     const DockPicture* portrait) const override {
        squares.push_back("square(" + nameOf(background) + (isDark ? ",dark," : ",light,") + nameOf(portrait) + ")");
        return std::make_shared<NamedPicture>(squares.back());
    }

    std::set<std::string> assets{"MacDockIconPaw", "MacDockIconPawDark", "MacDockIconNear", "MacDockIconNearDark",
                                 "Diz77PaperBG", "Diz77V4ArtSit"};
    std::map<std::string, std::string> packStills;
    mutable std::vector<std::string> tiles;
    mutable std::vector<std::string> squares;
    mutable int stillLookups = 0;
};

class RecordingTarget final : public DockIconTarget {
public:
    // Null icons are logged too, as "none", so the size of the list is the number of applies and
    // not the number of pictures.
    void setApplicationIcon(DockPictureRef icon) override { applied.push_back(nameOf(icon.get())); }
    std::vector<std::string> applied;
};

class FixedPets final : public DockPetSource {
public:
    std::string displayedSkinID(std::string_view stored) const override {
        // A skin listed as walkless is shown as builtin.77art; other ids come back unchanged, the
        // empty one included.
        if (walkless.contains(std::string(stored))) return "builtin.77art";
        return std::string(stored);
    }
    std::optional<std::int64_t> installedPackVersion(std::string_view packId) const override {
        const auto it = versions.find(std::string(packId));
        // An unlisted pack gives no value, which differs from a pack listed with version 0.
        if (it == versions.end()) return std::nullopt;
        return it->second;
    }
    std::set<std::string> walkless;
    std::map<std::string, std::int64_t> versions;
};

class DockIconManagerTest : public ::testing::Test {
protected:
    // The manager is built late so that a test can first fill defaults, scheme and assets, which
    // is how reading at construction is tested. Later steps use the manager member, since a second
    // call would replace the manager and lose its caches.
    MacDockIconManager& make() {
        manager = std::make_unique<MacDockIconManager>(
            MacDockIconManager::Services{defaults, scheme, notifications, pets, artist, target});
        return *manager;
    }

    MemoryDefaults defaults;
    FakeColorScheme scheme;
    NotificationCenter notifications;
    FixedPets pets;
    RecordingArtist artist;
    RecordingTarget target;
    // Declared last, so it is destroyed first, while the fakes it was given still exist.
    std::unique_ptr<MacDockIconManager> manager;
};

class DockIconStoredStyle : public DockIconManagerTest,
                            public ::testing::WithParamInterface<std::pair<const char*, MacDockIconStyle>> {};

TEST_P(DockIconStoredStyle, ReadsTheStoredRawValue) {
    const auto& [raw, expected] = GetParam();
    // A null raw value stores nothing, which makes the first row of the table the case of a
    // missing key.
    if (raw) defaults.setString(MacDockIconManager::kStyleKey, raw);
    EXPECT_EQ(make().style().value(), expected);
}

// Raw values must match exactly: "Near" with a capital falls back to paw just as the unknown
// "rocket" does.
INSTANTIATE_TEST_SUITE_P(Table, DockIconStoredStyle,
                         ::testing::Values(std::pair<const char*, MacDockIconStyle>{nullptr, MacDockIconStyle::paw},
                                           std::pair{"paw", MacDockIconStyle::paw},
                                           std::pair{"near", MacDockIconStyle::near},
                                           std::pair{"activePet", MacDockIconStyle::activePet},
                                           std::pair{"Near", MacDockIconStyle::paw},
                                           std::pair{"rocket", MacDockIconStyle::paw}));

TEST_F(DockIconManagerTest, StoredNumberInsteadOfAStyleReadsAsPaw) {
    // A value of the wrong type must neither fail nor be taken as an index into the styles.
    defaults.setNumber(MacDockIconManager::kStyleKey, 2);
    make().applyDockIcon();
    EXPECT_EQ(manager->style().value(), MacDockIconStyle::paw);
    EXPECT_EQ(target.applied, std::vector<std::string>{"none"}) << "the application's own icon";
}

TEST_F(DockIconManagerTest, StyleNamesAreTheSettingsTexts) {
    EXPECT_EQ(displayName(MacDockIconStyle::paw), "爪子触碰");
    EXPECT_EQ(displayName(MacDockIconStyle::near), "靠近我");
    EXPECT_EQ(displayName(MacDockIconStyle::activePet), "当前伙伴");
}

TEST_F(DockIconManagerTest, NearInDarkWithoutItsDarkPictureUsesTheLightOneOnADarkTile) {
    artist.assets.erase("MacDockIconNearDark");
    scheme.set(ColorSchemePreference::preferDark);
    make().setStyle(MacDockIconStyle::near);
    // The near picture goes in as the tile's background, with no portrait. The tile is still drawn
    // as dark although the picture is the light one.
    EXPECT_EQ(target.applied, std::vector<std::string>{"tile(MacDockIconNear,dark,none)"});
    EXPECT_EQ(defaults.string(MacDockIconManager::kStyleKey), "near");
}

TEST_F(DockIconManagerTest, NearWithoutAnyPictureLeavesTheOwnIconAndCachesNothing) {
    artist.assets.erase("MacDockIconNear");
    artist.assets.erase("MacDockIconNearDark");
    make().setStyle(MacDockIconStyle::near);
    EXPECT_EQ(target.applied, std::vector<std::string>{"none"});
    artist.assets.insert("MacDockIconNear");
    // Forced, because style and appearance are the same as at the failed attempt. Had the missing
    // picture been cached, this would give "none" again.
    manager->applyDockIcon(true);
    EXPECT_EQ(target.applied.back(), "tile(MacDockIconNear,light,none)");
}

TEST_F(DockIconManagerTest, SettingTheSameStyleNeitherWritesNorApplies) {
    defaults.setString(MacDockIconManager::kStyleKey, "near");
    make().applyDockIcon();
    // Removing the stored value behind the manager's back makes a write visible: if setStyle
    // stored "near" again, the key would be back.
    defaults.remove(MacDockIconManager::kStyleKey);
    manager->setStyle(MacDockIconStyle::near);
    EXPECT_FALSE(defaults.contains(MacDockIconManager::kStyleKey));
    EXPECT_EQ(target.applied.size(), 1u);
}

TEST_F(DockIconManagerTest, UnforcedApplyWithTheSameKeyDoesNothingAndTilesAreCached) {
    make().setStyle(MacDockIconStyle::activePet);
    manager->applyDockIcon();
    // Setting the style already applied once, so the unforced call after it must add nothing.
    EXPECT_EQ(target.applied.size(), 1u);
    EXPECT_EQ(target.applied[0], "tile(Diz77PaperBG,light,Diz77V4ArtSit)");
    // No apply is called here: the change of scheme alone must reach the target.
    scheme.set(ColorSchemePreference::preferDark);
    EXPECT_EQ(target.applied.back(), "tile(none,dark,Diz77V4ArtSit)");
    scheme.set(ColorSchemePreference::preferLight);
    // Light, dark and light again make three applies but two draws, as the third reuses the first
    // tile.
    EXPECT_EQ(target.applied.size(), 3u);
    EXPECT_EQ(artist.tiles.size(), 2u) << "the light tile came from the cache";
}

struct ThemeCase {
    const char* theme;  // nullptr: not stored
    ColorSchemePreference scheme;
    bool dark;
};

class DockIconAppearance : public DockIconManagerTest, public ::testing::WithParamInterface<ThemeCase> {};

// "TintedDark" is dark on a light desktop and "Light" is light on a dark one. "Tinted" on a dark
// desktop comes out dark, as does a missing key, while no preference at all means light.
TEST_P(DockIconAppearance, OurThemeKeyWinsOverTheDesktopScheme) {
    const auto& c = GetParam();
    if (c.theme) defaults.setString(MacDockIconManager::kAppearanceThemeKey, c.theme);
    scheme.set(c.scheme);
    EXPECT_EQ(make().currentAppearanceIsDark(), c.dark);
    // The observable value must agree with the computed one right after construction, before any
    // apply.
    EXPECT_EQ(manager->isDarkAppearance().value(), c.dark);
}

INSTANTIATE_TEST_SUITE_P(Table, DockIconAppearance,
                         ::testing::Values(ThemeCase{"TintedDark", ColorSchemePreference::preferLight, true},
                                           ThemeCase{"Light", ColorSchemePreference::preferDark, false},
                                           ThemeCase{"Tinted", ColorSchemePreference::preferDark, true},
                                           ThemeCase{nullptr, ColorSchemePreference::preferDark, true},
                                           ThemeCase{nullptr, ColorSchemePreference::noPreference, false}));

TEST_F(DockIconManagerTest, ThemeKeyChangeAppliesOnOurDefaultsSignal) {
    make().setStyle(MacDockIconStyle::near);
    defaults.setString(MacDockIconManager::kAppearanceThemeKey, "Dark");
    // The test gives the signal itself after writing the theme key; the new theme must then be
    // both published and applied.
    manager->defaultsDidChange();
    EXPECT_TRUE(manager->isDarkAppearance().value());
    EXPECT_EQ(target.applied.back(), "tile(MacDockIconNearDark,dark,none)");
}

TEST_F(DockIconManagerTest, PetThatCannotWalkShowsTheCat) {
    defaults.setString(MacDockIconManager::kCurrentSkinKey, "builtin.sloth");
    pets.walkless.insert("builtin.sloth");
    make().setStyle(MacDockIconStyle::activePet);
    // The key holds the skin that is displayed, not the stored one: builtin.sloth is stored,
    // builtin.77art is applied.
    EXPECT_EQ(manager->lastAppliedKey()->skinID, "builtin.77art");
}

TEST_F(DockIconManagerTest, PickedSkinReappliesWithTheNewPortrait) {
    artist.assets.insert("ElevenPhotoArtSit");
    make().setStyle(MacDockIconStyle::activePet);
    defaults.setString(MacDockIconManager::kCurrentSkinKey, "builtin.11");
    // The notification alone must be enough; defaultsDidChange is not called here.
    notifications.post("SkinCatalog.userDidPickSkin");
    EXPECT_EQ(target.applied.back(), "tile(Diz77PaperBG,light,ElevenPhotoArtSit)");
}

TEST_F(DockIconManagerTest, StoredSkinChangeSeenThroughDefaultsOnlyForThePetStyle) {
    artist.assets.insert("ZoduPhotoArtHappy");
    make().setStyle(MacDockIconStyle::activePet);
    const auto before = target.applied.size();
    defaults.setString(MacDockIconManager::kCurrentSkinKey, "builtin.zodu");
    manager->defaultsDidChange();
    ASSERT_EQ(target.applied.size(), before + 1);
    EXPECT_EQ(target.applied.back(), "tile(Diz77PaperBG,light,ZoduPhotoArtHappy)") << "Sit missing: Happy";
    // The skin is unchanged since the last signal, so a repeated signal must not apply again.
    manager->defaultsDidChange();
    EXPECT_EQ(target.applied.size(), before + 1);
}

TEST_F(DockIconManagerTest, CustomPackWithoutPicturesLeavesTheOwnIcon) {
    defaults.setString(MacDockIconManager::kCurrentSkinKey, "custom.tabby");
    // The pack is installed but has no still. That must give no icon at all, rather than a tile
    // with an empty portrait or the portrait of another pet.
    pets.versions["tabby"] = 1;
    make().setStyle(MacDockIconStyle::activePet);
    EXPECT_EQ(target.applied, std::vector<std::string>{"none"});
    EXPECT_EQ(manager->previewImage(MacDockIconStyle::activePet, "custom.tabby"), nullptr);
}

TEST_F(DockIconManagerTest, UpdatedPackDrawsItsNewPortraitAndPurgesTheOld) {
    defaults.setString(MacDockIconManager::kCurrentSkinKey, "custom.tabby");
    pets.versions["tabby"] = 1;
    artist.packStills["tabby"] = "tabby-v1";
    make().setStyle(MacDockIconStyle::activePet);
    EXPECT_EQ(target.applied.back(), "tile(Diz77PaperBG,light,tabby-v1)");
    ASSERT_NE(manager->previewImage(MacDockIconStyle::activePet, "custom.tabby"), nullptr);
    EXPECT_EQ(artist.squares.back(), "square(Diz77PaperBG,light,tabby-v1)");

    pets.versions["tabby"] = 2;
    artist.packStills["tabby"] = "tabby-v2";
    notifications.post("CustomAvatarStore.didChange");
    EXPECT_EQ(manager->previewRevision().value(), 1);
    // The pack's version is part of the key, so going from 1 to 2 makes a new key although the
    // skin id stays custom.tabby.
    EXPECT_EQ(manager->lastAppliedKey()->customVersion, 2);
    EXPECT_EQ(target.applied.back(), "tile(Diz77PaperBG,light,tabby-v2)");
    // Called for its drawing, not its result: if the old square were still cached, nothing would
    // be drawn and the last entry would remain tabby-v1.
    manager->previewImage(MacDockIconStyle::activePet, "custom.tabby");
    EXPECT_EQ(artist.squares.back(), "square(Diz77PaperBG,light,tabby-v2)");

    // A change of the pictures without a new version is seen too: the purge drops them.
    artist.packStills["tabby"] = "tabby-v2-redrawn";
    // The version is still 2, so the key is the same as before. The new portrait shows only if the
    // cached pictures are dropped and the apply is forced.
    notifications.post("CustomAvatarStore.didChange");
    EXPECT_EQ(target.applied.back(), "tile(Diz77PaperBG,light,tabby-v2-redrawn)") << "forced for the pet style";
}

TEST_F(DockIconManagerTest, PreviewsUseTheAppearanceAndFallBackToLightPictures) {
    artist.assets.erase("MacDockIconPawDark");
    scheme.set(ColorSchemePreference::preferDark);
    make();
    // Paw and near previews are the pictures themselves, with no square drawn around them; that is
    // why the count of squares below is 1.
    EXPECT_EQ(nameOf(manager->previewImage(MacDockIconStyle::paw, "").get()), "MacDockIconPaw");
    EXPECT_EQ(nameOf(manager->previewImage(MacDockIconStyle::near, "").get()), "MacDockIconNearDark");
    EXPECT_EQ(nameOf(manager->previewImage(MacDockIconStyle::activePet, "builtin.77art").get()),
              "square(none,dark,Diz77V4ArtSit)");
    manager->previewImage(MacDockIconStyle::activePet, "builtin.77art");
    EXPECT_EQ(artist.squares.size(), 1u) << "cached";
    // With Sit gone, the portrait falls back to Master. Another skin id is asked for, because the
    // square for builtin.77art is already cached; builtin.other has no pictures here and gets the
    // 77 art.
    artist.assets.erase("Diz77V4ArtSit");
    artist.assets.insert("Diz77V4ArtMaster");
    EXPECT_EQ(nameOf(manager->previewImage(MacDockIconStyle::activePet, "builtin.other").get()),
              "square(none,dark,Diz77V4ArtMaster)");
}

TEST_F(DockIconManagerTest, InvalidPackIdHasVersionZero) {
    pets.versions["../etc"] = 7;
    make();
    // After the prefix "custom." the pack id is "../etc". The source would answer 7 for it, so 0
    // shows that the manager does not use that answer for a malformed id.
    EXPECT_EQ(manager->customVersion("custom.../etc"), 0);
    // A builtin skin belongs to no pack, so its version is 0 as well.
    EXPECT_EQ(manager->customVersion("builtin.77art"), 0);
}

}  // namespace
}  // namespace nappaw
