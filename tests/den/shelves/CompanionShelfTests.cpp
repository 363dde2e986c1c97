// The companions shelf: which looks are listed, which one is marked as in use, what a tap
// stores and says, and the announced companions' tiles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/CharacterSkin.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "den/shelves/MacCompanionShelf.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

// The least a look needs for this shelf: an id and a name. makeView returns null, which is enough
// because these tests check the description of a picture and never draw one.
class ShelfSkin final : public CharacterSkin {
public:
    ShelfSkin(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
    // Returns a reference into the skin, so it is valid only while some list still holds the
    // shared pointer.
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return name_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::basicStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override { return nullptr; }

private:
    std::string id_;
    std::string name_;
};

std::shared_ptr<const CharacterSkin> skin(std::string id, std::string name) {
    return std::make_shared<ShelfSkin>(std::move(id), std::move(name));
}

// The shelf is fed from two sides: the catalog, which reads its stored keys from defaults, and the
// custom list, which stands for the packs the store holds. install() keeps the two in step, and
// some tests push them apart on purpose to see what the tiles do with the difference.
class CompanionShelf : public ::testing::Test {
protected:
    CompanionShelf() {
        // Three built-ins: the cat, a look that is never listed, a withheld one.
        catalog = std::make_unique<SkinCatalog>(
            MacSkinList{skin("builtin.77art", "小橘猫"), skin("builtin.photo", "照片猫"), skin("builtin.pelko", "P")},
            defaults, nullptr, notifications, widgets, loop);
    }
    // Writes the bare pack names to the defaults and replaces the custom list with matching looks:
    // "alpha" becomes the id "custom.alpha" with the name 包alpha. A second call replaces the
    // earlier packs and does not add to them.
    void install(const std::vector<std::string>& packs) {
        defaults.set(SkinCatalog::kInstalledPacksKey, nlohmann::json(packs));
        custom.clear();
        for (const auto& p : packs) custom.push_back(skin("custom." + p, "包" + p));
    }
    // Builds the tiles anew from the present state on each call, so a test has to call it again
    // after changing the defaults, the list or the walking check.
    std::vector<MacShelfTile> tiles() { return companionTiles(*catalog, custom, walking); }
    static std::vector<std::string> ids(const std::vector<MacShelfTile>& tiles) {
        std::vector<std::string> out;
        for (const auto& t : tiles) out.push_back(t.id);
        return out;
    }
    // The result points into the vector that was passed in. Used on a temporary, as in
    // tile(tiles(), id).available, it is valid only to the end of that statement. An unknown id
    // throws, which fails the test and names the id.
    const MacShelfTile& tile(const std::vector<MacShelfTile>& tiles, const std::string& id) {
        for (const auto& t : tiles)
            if (t.id == id) return t;
        throw std::runtime_error("no tile " + id);
    }

    ManualRunLoop loop;
    MemoryDefaults defaults;
    NotificationCenter notifications;
    NoWidgetReloader widgets;
    // Declared after the services it was built with, so it is destroyed before them.
    std::unique_ptr<SkinCatalog> catalog;
    MacSkinList custom;
    // By default any look can walk. A test that needs a different answer replaces this before it
    // calls tiles().
    MacSkinWalkingCheck walking = [](std::string_view) { return true; };
};

// The catalog holds three built-ins, yet only the cat becomes a tile. With nothing saved, the cat
// is also the one in use.
TEST_F(CompanionShelf, WithoutPacksOnlyTheCatInUseAndFree) {
    const auto t = tiles();
    ASSERT_EQ(ids(t), (std::vector<std::string>{"builtin.77art"}));
    EXPECT_EQ(t[0].title, "小橘猫");
    EXPECT_EQ(t[0].subtitle, "当前伙伴 · 永久免费");
    EXPECT_EQ(t[0].badge, "使用中");
    EXPECT_TRUE(t[0].selected);
    EXPECT_TRUE(t[0].available);
    EXPECT_EQ(t[0].picture.kind, MacShelfPicture::Kind::liveSkin);
    EXPECT_EQ(t[0].picture.name, "builtin.77art");
    EXPECT_DOUBLE_EQ(t[0].picture.sizeShare, 0.79);
}

TEST_F(CompanionShelf, PacksFollowTheCatInStoreOrder) {
    // The names are deliberately not in alphabetical order, so a shelf that sorted its packs would
    // fail.
    install({"zeta", "alpha"});
    const auto t = tiles();
    EXPECT_EQ(ids(t), (std::vector<std::string>{"builtin.77art", "custom.zeta", "custom.alpha"}));
    EXPECT_EQ(tile(t, "custom.zeta").subtitle, "已拥有 · 点一下换上");
    EXPECT_FALSE(tile(t, "custom.zeta").badge);
}

// One saved choice and the tile it must mark. A saved value of nullopt leaves the key unwritten,
// and packWalks is the walking answer for any look but the cat.
struct InUseCase {
    const char* name;
    std::optional<std::string> saved;
    bool packWalks;
    std::string marked;
    std::string markedSubtitle;
};

// A saved look is marked only if it is listed and can walk; otherwise the mark falls back to the
// cat. So "custom.alpha" is marked when it walks and the cat when it does not, and the cat is
// marked as well for the uninstalled "custom.gone" and the unlisted "builtin.pelko".
class CompanionInUse : public CompanionShelf, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(CompanionInUse, MarksOneTile) {
    install({"alpha"});
    if (GetParam().saved) defaults.setString(SkinCatalog::kCurrentSkinKey, *GetParam().saved);
    // The cat can walk in all the cases, so there is a look to fall back to.
    walking = [&](std::string_view id) { return id == "builtin.77art" || GetParam().packWalks; };
    const auto t = tiles();
    int marked = 0;
    for (const auto& x : t) {
        marked += x.selected ? 1 : 0;
        // The badge and the selection must agree on each tile, not just on the one in use.
        EXPECT_EQ(x.badge.has_value(), x.selected) << x.id;
    }
    // Counted before the id is checked, because a second marked tile would otherwise go unnoticed.
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(tile(t, GetParam().marked).selected);
    EXPECT_EQ(tile(t, GetParam().marked).subtitle, GetParam().markedSubtitle);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompanionInUse,
    ::testing::Values(InUseCase{"NothingSaved", std::nullopt, true, "builtin.77art", "当前伙伴 · 永久免费"},
                      InUseCase{"AWalkingPack", "custom.alpha", true, "custom.alpha", "当前伙伴"},
                      InUseCase{"APackThatCannotWalk", "custom.alpha", false, "builtin.77art", "当前伙伴 · 永久免费"},
                      InUseCase{"AMissingPack", "custom.gone", true, "builtin.77art", "当前伙伴 · 永久免费"},
                      InUseCase{"AWithheldLook", "builtin.pelko", true, "builtin.77art", "当前伙伴 · 永久免费"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompanionShelf, APackTheCatalogRefusesIsListedButNotAvailable) {
    // Puts "alpha" on both sides, so that it can be compared with the look added to the list
    // alone. That look keeps its tile but cannot be chosen.
    install({"alpha"});
    custom.push_back(skin("custom.stale", "旧包"));  // the store lists it, the packs key does not
    EXPECT_FALSE(tile(tiles(), "custom.stale").available);
    EXPECT_TRUE(tile(tiles(), "custom.alpha").available);
}

TEST_F(CompanionShelf, ChoosingStoresTheLookAndNamesIt) {
    install({"alpha"});
    int posted = 0;
    // The counter is raised by the notification itself. The run loop is never run in this test, so
    // the posting has to happen inside chooseCompanion().
    auto sub = notifications.observe(std::string(SkinCatalog::kUserDidPickSkinNotification), [&] { ++posted; });
    const auto outcome = chooseCompanion(*catalog, *custom[0]);
    EXPECT_EQ(outcome.previewLine, "换成包alpha了。");
    // The key is spelled out here instead of using the constant. A changed constant would lose the
    // choices users have already stored, and this line would fail.
    EXPECT_EQ(defaults.string("character.currentSkin.v1"), "custom.alpha");
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(tile(tiles(), "custom.alpha").selected);
    // Back to the cat, also when tapping the look already in use.
    EXPECT_EQ(chooseCompanion(*catalog, *catalog->allSkins()[0]).previewLine, "换成小橘猫了。");
    // The first entry of allSkins() is the cat, the first built-in the fixture passes. Choosing it
    // again is not treated as a refusal: the line is said once more and the stored id stays.
    EXPECT_EQ(chooseCompanion(*catalog, *catalog->allSkins()[0]).previewLine, "换成小橘猫了。");
    EXPECT_EQ(defaults.string("character.currentSkin.v1"), "builtin.77art");
}

TEST_F(CompanionShelf, ChoosingAnUnusableLookChangesNothing) {
    install({"alpha"});
    defaults.setString(SkinCatalog::kCurrentSkinKey, "custom.alpha");
    // Never added to the installed packs, so the catalog does not accept it.
    const auto stale = skin("custom.stale", "旧包");
    // A refusal is the default outcome with no line to say, and the look saved before stays in
    // place.
    EXPECT_EQ(chooseCompanion(*catalog, *stale), MacShelfTapOutcome{});
    EXPECT_EQ(defaults.string("character.currentSkin.v1"), "custom.alpha");
}

TEST_F(CompanionShelf, ComingSoonTilesPickTheirPicture) {
    install({"alpha"});
    // Builds a pet from the fields that decide its picture. The order of preference is a look
    // found by its id, then an asset, then the symbol.
    const auto pet = [](std::string id, std::string name, std::optional<std::string> skin,
                        std::optional<std::string> asset, std::string symbol) {
        MacComingSoonPet p;
        p.id = std::move(id);
        p.displayName = std::move(name);
        p.previewSkinID = std::move(skin);
        p.previewAssetName = std::move(asset);
        p.fallbackSymbol = std::move(symbol);
        return p;
    };
    // One pet for each step of the fallback. The first names an installed look, the second a look
    // that does not exist but also an asset, and the third has neither and ends at its symbol.
    const std::vector<MacComingSoonPet> pets{pet("soon.a", "小狗", "custom.alpha", std::nullopt, "pawprint.fill"),
                                             pet("soon.b", "兔子", "custom.none", "MacSoonRabbit", "hare"),
                                             pet("soon.c", "鸭子", std::nullopt, std::nullopt, "bird")};
    // The looks to search are the catalog's and the packs together, so that "custom.alpha" can be
    // found for the first pet.
    MacSkinList preview = catalog->allSkins();
    preview.insert(preview.end(), custom.begin(), custom.end());
    const auto t = comingSoonTiles(pets, preview);
    ASSERT_EQ(t.size(), 3u);
    for (const auto& x : t) {
        EXPECT_EQ(x.subtitle, "即将到来");
        EXPECT_EQ(x.badge, "即将到来");
        EXPECT_FALSE(x.available);
        EXPECT_FALSE(x.selected);
    }
    EXPECT_EQ(t[0].picture.kind, MacShelfPicture::Kind::liveSkin);
    EXPECT_DOUBLE_EQ(t[0].picture.sizeShare, 0.72);
    EXPECT_DOUBLE_EQ(t[0].picture.opacity, 0.82);
    EXPECT_EQ(t[1].picture.kind, MacShelfPicture::Kind::asset);
    EXPECT_EQ(t[1].picture.name, "MacSoonRabbit");
    EXPECT_DOUBLE_EQ(t[1].picture.opacity, 0.86);
    // An asset tile still carries the pet's symbol, as a substitute in case the asset is missing.
    EXPECT_EQ(t[1].picture.missingAssetSymbol, "hare");
    EXPECT_EQ(t[2].picture.kind, MacShelfPicture::Kind::symbol);
    EXPECT_EQ(t[2].picture.name, "bird");
    EXPECT_DOUBLE_EQ(t[2].picture.symbolColor.opacity, 0.65);
    EXPECT_EQ(tapComingSoon(pets[1]).previewLine, "兔子还在准备动作，上线后就能领回家。");
    EXPECT_FALSE(tapComingSoon(pets[1]).showLilyPanel);
}

}  // namespace
}  // namespace nappaw::test
