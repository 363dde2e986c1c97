/*
 * Runs a real Diz77ClipStage against fake movies, fake images and a hand-driven run loop, so a
 * test decides when posted work runs and when time passes. addClip fills manifest_ and the movie
 * service together, and makeStage then builds the catalog and the stage from that manifest. Clips
 * must therefore be added first, and a changed manifest needs another makeStage. Stage callbacks
 * append to ended_ and shownSteps_, which tests read after settle or advanceFrames.
 */
#pragma once
// A clip stage over made-up movies in virtual time: a small clip library, a host layer, and
// helpers that read which clip and frame the stage shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clips/ClipTestSupport.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/Layer.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::stagetest {

using cliptest::PrintTo;

// Pictures by path, answered through the run loop like a real reader.
class FakeImageLoader final : public StageImageLoader {
public:
    explicit FakeImageLoader(RunLoop& loop) : loop_(loop) {}
    void add(const std::filesystem::path& file, LayerImage image) { images_[file] = std::move(image); }
    void load(const std::filesystem::path& file, std::function<void(LayerImage)> done) override {
        // Requests for unknown files count too; they are answered with an empty LayerImage, which
        // stands for a picture that cannot be read.
        ++loads;
        LayerImage image;
        if (auto it = images_.find(file); it != images_.end()) image = it->second;
        // Posted, never called from inside load, so the caller sees a pending state until the loop
        // runs. The picture is looked up now: a later add does not change this answer.
        loop_.post([done = std::move(done), image] { done(image); });
    }
    int loads = 0;

private:
    RunLoop& loop_;
    std::map<std::filesystem::path, LayerImage> images_;
};

inline std::filesystem::path movieURL(const std::string& id) { return "/clips/" + id + ".mov"; }

// A clip of `frames` frames at `fps`, 100 × 100 clip pixels, foot anchor at (50, 90).
inline Diz77ClipInfo makeClip(const std::string& id, std::int64_t frames, double fps = 30) {
    Diz77ClipInfo c;
    c.id = id;
    c.url = movieURL(id);
    c.frames = frames;
    c.fps = fps;
    c.size = {100, 100};
    c.anchorX = 50;
    c.footY = 90;
    return c;
}

inline Diz77ClipStep step(const std::string& clip, std::int64_t start = 0, std::optional<std::int64_t> end = {},
                          float rate = 1, bool reverse = false, bool loops = false) {
    // The struct takes loops before rate and reverse, while this helper takes it last.
    return Diz77ClipStep{clip, start, end, loops, rate, reverse};
}

inline Diz77ClipPlan plan(std::vector<Diz77ClipStep> steps, Diz77ClipPlan::Kind kind = Diz77ClipPlan::Kind::ambient) {
    Diz77ClipPlan p;
    p.kind = kind;
    p.steps = std::move(steps);
    return p;
}

class StageTest : public ::testing::Test {
protected:
    // Registers the clip and a fake movie of the same length and rate.
    std::shared_ptr<FakeMovieAsset> addClip(Diz77ClipInfo clip, std::optional<int> movieFrames = {}) {
        auto asset = movies_.addMovie(clip.url, movieFrames.value_or(static_cast<int>(clip.frames)),
                                      static_cast<int>(std::lround(clip.fps)));
        // std::move is just a cast here; the clip is moved by the assignment, after clip.id has
        // served as the key.
        manifest_.clipsByID[clip.id] = std::move(clip);
        return asset;
    }

    void makeStage(const MacMotionParamsStore* params = nullptr) {
        catalog_ = std::make_shared<Diz77ClipCatalog>("test.skin", Diz77ClipRoster{}, manifest_, std::nullopt);
        stage_ = Diz77ClipStage::make({loop_, movies_, params ? *params : params_, &images_}, catalog_);
        // Tests pass the same 104 to the manifest's canvasSize and pointsPerClipPixel to work out
        // expected positions, so change them together.
        stage_->attachHostLayer(host_, Rect(0, 0, 400, 300), 104);
        stage_->onPlanEnded = [this](const Diz77ClipPlan& p) { ended_.push_back(p); };
        stage_->onStepWillShow = [this](const Diz77ClipStep& s) { shownSteps_.push_back(s.clip); };
    }

    void settle() { loop_.runPending(); }
    // Five frames at 30 fps advance the clock by 5 / 30, about 0.167 s.
    void advanceFrames(double frames, double fps = 30) { loop_.advance(frames / fps); }

    const Diz77ClipStage::Slot* visibleSlot() const {
        const auto i = stage_->visibleIndex();
        return i ? &stage_->slot(*i) : nullptr;
    }
    // The movie frame the visible slot's layer shows, -1 when none.
    int shownFrame() const {
        const auto* s = visibleSlot();
        return s ? FakeMovieAsset::frameIndexOf(s->layer->contents()) : -1;
    }
    std::string shownClip() const {
        const auto* s = visibleSlot();
        return s && s->clip ? s->clip->id : std::string();
    }
    // Judged by opacity, not by sublayer order: the shown slot must be at exactly 1 and the other
    // at exactly 0.
    bool visibleLayerOnTop() const {
        const auto* s = visibleSlot();
        if (!s) return false;
        for (int i = 0; i < 2; ++i)
            if (&stage_->slot(i) != s && stage_->slot(i).layer->opacity() != 0) return false;
        return s->layer->opacity() == 1;
    }

    // Declared before the fakes, which hold a reference to it, and so destroyed after them.
    ManualRunLoop loop_;
    FakeMovieService movies_{loop_};
    MacMotionParamsStore params_;
    FakeImageLoader images_{loop_};
    Diz77ClipManifest manifest_;
    std::shared_ptr<const Diz77ClipCatalog> catalog_;
    std::shared_ptr<Layer> host_ = Layer::make();
    std::shared_ptr<Diz77ClipStage> stage_;
    std::vector<Diz77ClipPlan> ended_;
    std::vector<std::string> shownSteps_;
};

}  // namespace nappaw::stagetest
