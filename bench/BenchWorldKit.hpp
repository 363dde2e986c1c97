#pragma once
// What a headless playground world needs for a benchmark: a manual run loop, made-up movies,
// memory defaults, a scripted random source, the fakes of the system settings, a pet that is
// here, and an empty clip catalog for every skin.
#include <memory>
#include <string_view>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw::bench {

struct BenchWorldKit {
    ManualRunLoop loop;
    FakeMovieService movies{loop};
    MacMotionParamsStore params;
    ScriptedRandom random;
    FakeReduceMotionSetting reduceMotion;
    FakeSystemIdle systemIdle;
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet fallbackNotes;
    MemoryDefaults defaults;
    NotificationCenter notifications;
    HerePresence presence;
    std::shared_ptr<Diz77ClipCatalog> clips = std::make_shared<Diz77ClipCatalog>(
        "builtin.77art", Diz77ClipRoster::emptyRoster(), Diz77ClipManifest{}, std::nullopt);

    // The world's services over the kit; `props` when the benchmark places furniture from a
    // catalog.
    PlaygroundWorldServices services(const MacPropCatalog* props = nullptr) {
        return PlaygroundWorldServices{.runLoop = loop,
                                       .movies = movies,
                                       .params = params,
                                       .random = random,
                                       .reduceMotion = reduceMotion,
                                       .systemIdle = systemIdle,
                                       .pendingReview = pendingReview,
                                       .fallbackNotes = fallbackNotes,
                                       .catalogForSkin = [c = clips](std::string_view) { return c; },
                                       .standardDefaults = &defaults,
                                       .notifications = &notifications,
                                       .propCatalog = props};
    }
};

}  // namespace nappaw::bench
