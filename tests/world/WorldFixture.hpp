#pragma once
// A headless playground world: manual run loop, made-up movies, memory defaults, scripted
// random draws and fake idle and reduce-motion settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "characters/PetMarkLog.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "platform/Layer.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {
class SkinCatalog;
}

namespace nappaw::test {

class WorldTest : public ::testing::Test {
protected:
    // The first-run wand tutorial is tested on its own; elsewhere it is done.
    WorldTest() { defaults.setBool("mac.wand.tutorialCompleted.v1", true); }
    // A clip of `frames` frames at 30 fps with a fake movie; listed as a v5 clip.
    void addClip(const std::string& id, std::int64_t frames = 30);
    // Every clip of the built-in motion graph, so the conductor can route between hubs.
    void addGraphClips();
    void build(PlaygroundWorldMode mode = PlaygroundWorldMode::normal);
    PlaygroundWorld& w() { return *world; }
    bool logged(const std::string& text) const;
    int logCount(const std::string& prefix) const;
    // Advances virtual time in 1/60 s steps until done() holds.
    bool runUntil(const std::function<bool()>& done, double seconds = 10);

    ManualRunLoop loop;
    FakeMovieService movies{loop};
    // Tuning file text for build(); empty: the built-in defaults.
    std::string paramsJson;
    std::filesystem::path paramsDir;
    std::unique_ptr<DirectoryResourceFolder> paramsFolder;
    std::unique_ptr<MacMotionParamsStore> params;
    void TearDown() override;
    ScriptedRandom random;
    FakeReduceMotionSetting reduceMotion;
    ReduceMotionSetting* customReduceMotion = nullptr;  // none: the world is given `reduceMotion`
    FakeSystemIdle systemIdle;
    FakePointerState pointer;
    bool withPointer = true;  // false: the world is given no pointer
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet fallbackNotes;
    MemoryDefaults defaults;
    Defaults* customDefaults = nullptr;  // none: the world is given `defaults`
    NotificationCenter notifications;
    HerePresence presence;
    PlaygroundPresence* customPresence = nullptr;  // none: the world is given `presence`
    std::unique_ptr<MacIdleMonitor> idleMonitor = std::make_unique<MacIdleMonitor>(loop, systemIdle);
    WandInputMonitor* wandInput = nullptr;  // none: the world makes its own, with no pointer
    MacGlobalHotKeyRegistry* hotKeys = nullptr;  // none: the world registers no hot keys
    const SkinCatalog* skins = nullptr;  // none: the cat is the skin in use
    Diz77ClipManifest manifest;
    Diz77ClipRoster roster = Diz77ClipRoster::emptyRoster();
    std::shared_ptr<Layer> host = Layer::make();
    MotionFrameLinkFactory frameLinks;  // none: run-loop timer links
    const MacPropCatalog* propCatalog = nullptr;  // none: the world's built-in styles
    PlaygroundIdleShiftChances idleShiftChances;  // the rules' chances unless a test sets others
    std::shared_ptr<PlaygroundWorld> world;
    int powerChanges = 0;
    int hitFlushes = 0;
};

}  // namespace nappaw::test
