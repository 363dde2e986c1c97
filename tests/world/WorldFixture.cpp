/*
 * Turns the fixture's members into a running world and offers helpers to drive and inspect it.
 * Clips go into the manifest and the fake movie service; build() then joins manifest, tuning,
 * fakes and custom overrides into the services the world is made from. Clips, tuning text and
 * custom pointers therefore have to be set before build(), and w() and the log helpers are usable
 * only after it. Time moves only when the manual loop is advanced.
 */
#include "WorldFixture.hpp"

#include <fstream>
#include <random>
#include <set>

#include "motion/MotionGraphData.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {

void WorldTest::addClip(const std::string& id, std::int64_t frames) {
    Diz77ClipInfo clip;
    clip.id = id;
    clip.url = "/clips/" + id + ".mov";
    clip.frames = frames;
    clip.fps = 30;
    clip.size = {100, 100};
    clip.anchorX = 50;
    clip.footY = 90;
    // The url ties the fake movie to the manifest entry, and both get the same frame count and
    // rate.
    movies.addMovie(clip.url, static_cast<int>(frames), 30);
    manifest.clipsByID[id] = clip;
    manifest.v5AvailableIDs.insert(id);
}

void WorldTest::addGraphClips() {
    std::set<std::string> added;
    for (const auto& edge : MotionGraphData::v5Edges()) {
        // Several edges can share a clip, so the set lets each id through once. An id added
        // earlier with another length is overwritten with 60 frames, so a test calls this before
        // adding its own versions.
        if (added.insert(edge.clip).second) addClip(edge.clip, 60);
    }
}

void WorldTest::TearDown() {
    // The world goes first, while everything it was given still exists. Members of derived
    // fixtures, such as a custom presence, are destroyed before this class's members and would
    // otherwise be gone before the world.
    world.reset();
    if (!paramsDir.empty()) std::filesystem::remove_all(paramsDir);
}

void WorldTest::build(PlaygroundWorldMode mode) {
    // A second build() keeps the existing store, so tuning text changed in between is not read.
    if (!params) {
        if (paramsJson.empty()) {
            params = std::make_unique<MacMotionParamsStore>();
        } else {
            std::random_device rd;
            paramsDir = std::filesystem::temp_directory_path() / ("lumaro-world-" + std::to_string(rd()));
            std::filesystem::create_directories(paramsDir);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the store is created.
            std::ofstream(paramsDir / "params.json", std::ios::binary | std::ios::trunc) << paramsJson;
            paramsFolder = std::make_unique<DirectoryResourceFolder>(paramsDir);
            params = std::make_unique<MacMotionParamsStore>(paramsFolder.get(), nullptr);
        }
    }
    auto catalog = std::make_shared<Diz77ClipCatalog>("builtin.77art", roster, manifest, std::nullopt);
    PlaygroundWorldServices services{.runLoop = loop,
                                     .movies = movies,
                                     .params = *params,
                                     .random = random,
                                     .reduceMotion = customReduceMotion ? *customReduceMotion : reduceMotion,
                                     .systemIdle = systemIdle,
                                     .pendingReview = pendingReview,
                                     .fallbackNotes = fallbackNotes,
                                     .catalogForSkin = [catalog](std::string_view) { return catalog; },
                                     .standardDefaults = customDefaults ? customDefaults : &defaults,
                                     .notifications = &notifications,
                                     .hotKeys = hotKeys,
                                     .skins = skins,
                                     .frameLinks = frameLinks,
                                     .pointer = withPointer ? &pointer : nullptr,
                                     .propCatalog = propCatalog,
                                     .idleShiftChances = idleShiftChances};
    PlaygroundPresence* given = customPresence ? customPresence : &presence;
    world = PlaygroundWorld::make(services, {.presence = given, .wandInput = wandInput, .idleMonitor = idleMonitor.get()},
                                  mode);
    world->clipStage().attachHostLayer(host, Rect(0, 0, 400, 300), 104);
    world->onPowerStateChanged = [this] { ++powerChanges; };
    world->onHitGeometryChanged = [this] { ++hitFlushes; };
}

bool WorldTest::logged(const std::string& text) const {
    for (const auto& e : world->eventLog().entries())
        if (e.text == text) return true;
    return false;
}

int WorldTest::logCount(const std::string& prefix) const {
    int n = 0;
    // Matches only at position 0, so the text must start with the prefix; an empty prefix counts
    // all entries.
    for (const auto& e : world->eventLog().entries())
        if (e.text.rfind(prefix, 0) == 0) ++n;
    return n;
}

bool WorldTest::runUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each advance, so one that already holds costs no virtual
    // time. The check after the loop covers the last step.
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        if (done()) return true;
        loop.advance(1.0 / 60);
    }
    return done();
}

}  // namespace nappaw::test
