#pragma once
// A headless playground world for the typing benchmark: manual run loop, made-up movies, memory
// defaults, the typing clips in small ("k1" keys, "k2" paws on and off, "k4" mode switches,
// "k5" mouse) and the fake input source, its monitor driven by the caller once per frame as the
// motion loop drives it. The typing frames are decoded before the session starts.
#include <memory>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "platform/Layer.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stage/StageImageLoader.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw::bench {

// The world's frame source: it never ticks by itself; fireFrame() runs one frame of the motion
// loop when the benchmark asks.
class BenchFrameLinks {
public:
    MotionFrameLinkFactory factory();
    // One frame at `now` on the running link; false when the world runs none.
    bool fireFrame(double now);
    // Links made so far (a second one means the world rebuilt its frame source).
    int made() const { return made_; }

private:
    class Link;
    Link* current_ = nullptr;
    int made_ = 0;
};

// The keys' body mask: every picture asked for is a small opaque square, answered through the
// run loop like a real reader.
class BenchMaskLoader final : public StageImageLoader {
public:
    explicit BenchMaskLoader(RunLoop& loop) : loop_(loop) {}
    void load(const std::filesystem::path& file, std::function<void(LayerImage)> done) override;

private:
    RunLoop& loop_;
};

class TypingBenchWorld {
public:
    TypingBenchWorld();
    ~TypingBenchWorld();
    TypingBenchWorld(const TypingBenchWorld&) = delete;
    TypingBenchWorld& operator=(const TypingBenchWorld&) = delete;

    PlaygroundWorld& world() { return *world_; }
    // The companion at its keys with its paws on (forced come-over, arrival, the paws-on
    // frames played), the pet in the typing activity on the floor and the monitor driven by
    // the caller. False when the world does not get there.
    bool startSession();

    ManualRunLoop loop;
    BenchFrameLinks frames;
    FakeInputActivitySource input{loop};
    FakePointerState pointer;

private:
    void addClip(const char* id, int frames);

    FakeMovieService movies_{loop};
    BenchMaskLoader masks_{loop};
    std::unique_ptr<MacMotionParamsStore> params_ = std::make_unique<MacMotionParamsStore>();
    ScriptedRandom random_;
    FakeReduceMotionSetting reduceMotion_;
    FakeSystemIdle systemIdle_;
    V5PendingReviewSwitch pendingReview_;
    V5FallbackNoteSet fallbackNotes_;
    MemoryDefaults defaults_;
    NotificationCenter notifications_;
    HerePresence presence_;
    std::unique_ptr<MacIdleMonitor> idleMonitor_ = std::make_unique<MacIdleMonitor>(loop, systemIdle_);
    Diz77ClipManifest manifest_;
    Diz77ClipRoster roster_ = Diz77ClipRoster::emptyRoster();
    std::shared_ptr<Layer> host_ = Layer::make();
    std::shared_ptr<PlaygroundWorld> world_;
};

}  // namespace nappaw::bench
