#pragma once
// A headless world with the den's sections over it: manual run loop, memory defaults (the
// standard suite and an app-group suite of its own), a presence the tests move, a skin
// catalog of the cat, a dog and a cushion pet, custom packs the tests install, a fish wallet
// and catalog the tests fill, and the offscreen Qt application for the view tests.
#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "den/sections/DenSections.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw::test {

class DenTestPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return true; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view skinID) const override {
        return !notWalking.contains(std::string(skinID));
    }
    bool isIncomingToThisDevice() const override { return false; }
    bool isLeavingThisDevice() const override { return false; }
    void callPetHere() override { ++calls; }
    void setLocation(MacPetLocation location) {
        willChange.set(willChange.value() + 1);
        location_.set(location);
    }
    std::set<std::string> notWalking;
    int calls = 0;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

class DenSectionsTest : public ::testing::Test {
protected:
    DenSectionsTest();
    ~DenSectionsTest() override;

    // Builds the world and the sections over it.
    void build();
    DenSections& sections() { return *denSections; }
    PlaygroundWorld& w() { return *world; }
    // Installs a custom pack (its skin is listed and usable) and announces it.
    void installPack(const std::string& packID);
    void pickSkin(const std::string& skinID);
    void setLilyStage(std::int64_t stage) { appGroup().setInteger("easterEgg.whiteLily.stage.v1", stage); }
    void setProps(std::optional<std::string> mat, std::vector<std::string> accessories,
                  std::string tree = "tree1", std::string wand = "wand3");
    Defaults& appGroup() { return suites.appGroupDefaults(); }
    PaperEnvironment environment() { return {&loop, &reduceMotion, nullptr, nullptr}; }

    ManualRunLoop loop;
    MacMotionParamsStore params;
    FakeMovieService movies{loop};
    ScriptedRandom random;
    FakeReduceMotionSetting reduceMotion;
    FakeSystemIdle systemIdle;
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet fallbackNotes;
    MemoryDefaults defaults;
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    NotificationCenter notifications;
    NoWidgetReloader skinReloader;
    DenTestPresence presence;
    std::unique_ptr<SkinCatalog> skinCatalog;
    std::vector<std::shared_ptr<const CharacterSkin>> customSkins;
    std::shared_ptr<PlaygroundWorld> world;

    DenFishWallet wallet{36, 4, 10, false};
    std::vector<FishCatalogItem> fishCatalog;
    std::vector<FishEventProgress> fishEvents;
    bool updateBadge = false;
    Published<std::uint64_t> fishWillChange{0};
    std::unique_ptr<DenSections> denSections;
};

// Solid pictures per asset name, for the panorama's pixel probes.
struct DenTestPictures {
    std::map<std::string, QImage, std::less<>> images;
    void add(const std::string& asset, QColor colour, int width, int height);
    const QImage* find(std::string_view asset) const;
};

}  // namespace nappaw::test
