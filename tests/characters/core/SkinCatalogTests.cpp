/*
 * Checks which skin the catalog settles on for a given id, and what picking one sets off. The
 * fixture wires a catalog to in-memory settings, a notification centre, recording widgets and a
 * manual loop. Tests change the stored values and then ask the catalog again. Withheld, missing
 * and uninstalled skins lead back to one default, while a successful pick stores the id, tells the
 * widgets and posts a notification.
 */
#include "characters/SkinCatalog.hpp"

#include <functional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/WidgetReloader.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// Carries only an id, which doubles as its display name. It supports every state, so nothing in
// these tests turns on how a skin draws.
class StubSkin final : public CharacterSkin {
public:
    explicit StubSkin(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::allStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override {
        return std::make_unique<CharacterSkinView>();
    }

private:
    std::string id_;
};

struct RecordingWidgets final : WidgetReloader {
    std::vector<std::pair<std::string, std::int64_t>> calls;
    void showPickedSkin(std::string_view id, std::int64_t now) override { calls.emplace_back(id, now); }
};

class StubCustomSkins final : public CustomSkinSource {
public:
    std::vector<std::shared_ptr<const CharacterSkin>> installed;
    // A null result means the source does not know the id, and the catalog then falls back to its
    // default skin.
    std::shared_ptr<const CharacterSkin> customSkin(std::string_view id) const override {
        for (const auto& skin : installed)
            if (skin->id() == id) return skin;
        return nullptr;
    }
};

// The catalog is given references to the members above it, so they have to be declared first.
// pickSub comes last because its callback counts into picks.
struct SkinCatalogTest : ::testing::Test {
    ManualRunLoop loop;
    MemoryDefaults standard;
    MemoryDefaults appGroup;
    NotificationCenter notifications;
    RecordingWidgets widgets;
    SkinCatalog catalog{{std::make_shared<StubSkin>("builtin.77art"), std::make_shared<StubSkin>("builtin.pelko"),
                         std::make_shared<StubSkin>("builtin.emoji3d"), std::make_shared<StubSkin>("builtin.zodu"),
                         std::make_shared<StubSkin>("builtin.11")},
                        standard, &appGroup, notifications, widgets, loop};
    int picks = 0;
    Subscription pickSub = notifications.observe(std::string(SkinCatalog::kUserDidPickSkinNotification),
                                                 [this] { ++picks; });

    // Replaces the whole list in the group's settings, which the catalog reads ahead of the
    // standard ones.
    void install(std::vector<std::string> ids) { appGroup.set(SkinCatalog::kInstalledPacksKey, nlohmann::json(ids)); }
};

TEST(SkinCatalogWithheld, NormalisedIdsAgainstBothLists) {
    // Case and surrounding whitespace are ignored, so " BuiltIn.Zodu\n" is treated as
    // builtin.zodu. Prefixes still matter: custom.zodu is allowed, and char.cat.11 is not taken
    // for cat.11.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"builtin.zodu", true},        {" BuiltIn.Zodu\n", true},   {"char.zodu", true},
        {"cat.11", true},              {"CAT.Eleven", true},        {"emoji3d", true},
        {"builtin.pelko", true},       {"\tpelko \r\n", true},      {"builtin.77art", false},
        {"builtin.77", false},         {"custom.zodu", false},      {"char.builtin.77art", false},
        {"char.cat.11", false},        {"", false},
    };
    for (const auto& [id, withheld] : cases) EXPECT_EQ(SkinCatalog::isWithheld(id), withheld) << '"' << id << '"';
}

TEST_F(SkinCatalogTest, UsableAndResolvedIds) {
    install({"alpha", "beta_2"});
    // A custom id needs its part after "custom." in the installed list, so the bare prefix fails.
    // A built-in id only has to be not withheld, which is why builtin.unknown counts as usable and
    // resolves to itself.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"custom.", false},       {"custom.alpha", true}, {"custom.beta_2", true}, {"custom.gamma", false},
        {"builtin.11", false},    {"builtin.77art", true}, {"builtin.unknown", true},
    };
    for (const auto& [id, usable] : cases) {
        EXPECT_EQ(catalog.isUsable(id), usable) << id;
        EXPECT_EQ(catalog.resolvedSkinID(id), usable ? id : "builtin.77art") << id;
    }
}

TEST_F(SkinCatalogTest, InstalledPacksFallBackToStandardDefaultsAndAcceptJsonText) {
    standard.set(SkinCatalog::kInstalledPacksKey, nlohmann::json(std::vector<std::string>{"std"}));
    EXPECT_EQ(catalog.installedPackIDs(), std::vector<std::string>{"std"});
    // The list may also be stored as a string holding JSON, which is parsed before use.
    appGroup.set(SkinCatalog::kInstalledPacksKey, nlohmann::json("[\"grp\"]"));
    EXPECT_EQ(catalog.installedPackIDs(), std::vector<std::string>{"grp"});
    // One entry that is not a string spoils the whole list: "a" is not kept, and the standard
    // settings answer instead. If those cannot be read either, the result is empty.
    appGroup.set(SkinCatalog::kInstalledPacksKey, nlohmann::json::parse(R"(["a", 3])"));
    EXPECT_EQ(catalog.installedPackIDs(), std::vector<std::string>{"std"});
    standard.set(SkinCatalog::kInstalledPacksKey, nlohmann::json("not json ["));
    EXPECT_TRUE(catalog.installedPackIDs().empty());
}

TEST_F(SkinCatalogTest, SavedSkinDefaultsTo77Art) {
    EXPECT_EQ(catalog.savedSkinID(), "builtin.77art");
    standard.setString(SkinCatalog::kCurrentSkinKey, "custom.gone");
    // The saved id is returned as stored even when its pack is not installed; replacing it is left
    // to resolvedSkinID.
    EXPECT_EQ(catalog.savedSkinID(), "custom.gone");  // not resolved
    EXPECT_EQ(catalog.resolvedSkinID(catalog.savedSkinID()), "builtin.77art");
}

TEST_F(SkinCatalogTest, ResolvedSavedSkinFollowsEveryStoredChange) {
    // Each step changes one stored value the answer hangs on; the answer asked between the
    // steps must never be one an earlier step left behind.
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* resolved;
    };
    // The steps build on each other and must keep their order. custom.mimi, saved in the second,
    // stays saved until the withheld skin replaces it. The group's broken list is still there when
    // the standard list gains mimi, so that answer proves the fallback.
    const std::vector<Step> steps = {
        {"nothing stored", [] {}, "builtin.77art"},
        {"a pack not installed", [&] { standard.setString(SkinCatalog::kCurrentSkinKey, "custom.mimi"); }, "builtin.77art"},
        {"the pack installed", [&] { install({"mimi"}); }, "custom.mimi"},
        {"the group's list broken", [&] { appGroup.set(SkinCatalog::kInstalledPacksKey, nlohmann::json("[")); },
         "builtin.77art"},
        {"the standard list has it", [&] { standard.set(SkinCatalog::kInstalledPacksKey, nlohmann::json::array({"mimi"})); },
         "custom.mimi"},
        {"the group's list removed", [&] { appGroup.remove(SkinCatalog::kInstalledPacksKey); }, "custom.mimi"},
        {"the standard list empty", [&] { standard.set(SkinCatalog::kInstalledPacksKey, nlohmann::json::array()); },
         "builtin.77art"},
        {"a withheld skin", [&] { standard.setString(SkinCatalog::kCurrentSkinKey, "builtin.11"); }, "builtin.77art"},
        {"an unknown built-in", [&] { standard.setString(SkinCatalog::kCurrentSkinKey, "builtin.unknown"); },
         "builtin.unknown"},
        {"not a string", [&] { standard.setNumber(SkinCatalog::kCurrentSkinKey, 3); }, "builtin.77art"},
        {"removed", [&] { standard.remove(SkinCatalog::kCurrentSkinKey); }, "builtin.77art"},
    };
    for (const Step& step : steps) {
        step.change();
        // Asked after every step, so an answer remembered from before the change would show up as
        // a mismatch.
        EXPECT_EQ(catalog.resolvedSavedSkinID(), step.resolved) << step.what;
        // The direct call has to agree with resolving the saved id by hand, whatever the stored
        // values are.
        EXPECT_EQ(catalog.resolvedSavedSkinID(), catalog.resolvedSkinID(catalog.savedSkinID())) << step.what;
    }
}

TEST_F(SkinCatalogTest, PickOfAWithheldSkinChangesNothing) {
    // The refusal comes before any effect: nothing is stored, no widget is told and no
    // notification goes out.
    EXPECT_FALSE(catalog.pick("builtin.zodu"));
    EXPECT_FALSE(standard.contains(SkinCatalog::kCurrentSkinKey));
    EXPECT_TRUE(widgets.calls.empty());
    EXPECT_EQ(picks, 0);
}

TEST_F(SkinCatalogTest, PickOfAnInstalledPackStoresRefreshesWidgetsAndPosts) {
    install({"mimi"});
    std::string storedWhenPosted;
    // Reads the saved id from inside the notification, which proves that the id is stored before
    // the post. An observer that looks it up would otherwise see the previous skin.
    auto sub = notifications.observe(std::string(SkinCatalog::kUserDidPickSkinNotification),
                                     [&] { storedWhenPosted = catalog.savedSkinID(); });
    EXPECT_TRUE(catalog.pick("custom.mimi"));
    EXPECT_EQ(standard.string(SkinCatalog::kCurrentSkinKey), "custom.mimi");
    ASSERT_EQ(widgets.calls.size(), 1u);
    EXPECT_EQ(widgets.calls[0].first, "custom.mimi");
    // The manual loop has not moved since the pick, so its time now equals the time handed to the
    // widgets.
    EXPECT_EQ(widgets.calls[0].second, loop.epochMillis());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(storedWhenPosted, "custom.mimi");
}

TEST_F(SkinCatalogTest, AllSkinsHoldsOnlyThe77ArtSkinAndLookupsFallBackToIt) {
    ASSERT_EQ(catalog.builtinSkins().size(), 5u);
    // Four of the five built-in skins are withheld, which leaves one on offer. Looking up a
    // withheld or unknown id still returns a skin, never null.
    ASSERT_EQ(catalog.allSkins().size(), 1u);
    EXPECT_EQ(catalog.allSkins()[0]->id(), "builtin.77art");
    for (const char* id : {"builtin.zodu", "builtin.pelko", "nonsense", "custom.mimi", ""})
        EXPECT_EQ(catalog.skin(id)->id(), "builtin.77art") << id;
}

TEST_F(SkinCatalogTest, CustomSkinsComeFromTheSource) {
    StubCustomSkins custom;
    custom.installed.push_back(std::make_shared<StubSkin>("custom.mimi"));
    // The catalog is handed a plain pointer, so the source must stay alive for as long as lookups
    // may use it.
    catalog.setCustomSkinSource(&custom);
    // The lookup asks the source directly: no pack was installed in the settings here, yet the
    // skin is found.
    EXPECT_EQ(catalog.skin("custom.mimi")->id(), "custom.mimi");
    EXPECT_EQ(catalog.skin("custom.other")->id(), "builtin.77art");
}

TEST(SkinCatalogConstruction, NeedsABuiltinSkin) {
    ManualRunLoop loop;
    MemoryDefaults standard;
    NotificationCenter notifications;
    NoWidgetReloader widgets;
    // An empty list is rejected at construction, since lookups need at least one built-in skin to
    // fall back on.
    EXPECT_THROW(SkinCatalog({}, standard, nullptr, notifications, widgets, loop), std::invalid_argument);
}

}  // namespace
}  // namespace nappaw
