#pragma once
// The playground's root view on a headless world: manual run loop, fake movies, idle and
// reduce-motion settings, the built-in cat drawn from small fixture pictures (an orange
// sitting cat with blue blink overlays), rendered offscreen.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "desktop/view/PlaygroundRootView.hpp"
#include "desktop/view/QtSilhouetteRasterizer.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/FakeWandInputSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw::test {

// Colours of the fixture art as a person would name them.
inline const QColor kCatOrange(230, 140, 50);
inline const QColor kBlinkBlue(30, 40, 200);
inline const QColor kCutoutGreen(40, 160, 70);

class PictureFolder {
public:
    PictureFolder();
    ~PictureFolder();
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    const std::filesystem::path& dir() const { return dir_; }
    void add(const std::string& name, const QImage& image);

private:
    std::filesystem::path dir_;
};

// The standard settings in memory, counting the reads of each key.
class CountingDefaults final : public Defaults {
public:
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override;
    void set(std::string_view key, const nlohmann::json& value) override { stored_.set(key, value); }
    void remove(std::string_view key) override { stored_.remove(key); }
    std::vector<std::string> keys() const override { return stored_.keys(); }
    int reads(std::string_view key) const;

private:
    MemoryDefaults stored_;
    mutable std::map<std::string, int, std::less<>> reads_;
};

class RootViewTest : public ::testing::Test {
protected:
    RootViewTest();
    ~RootViewTest() override;

    // Builds the world and the view at the canvas size, shown offscreen.
    void build(QSize canvas = QSize(900, 600));
    QImage render();
    bool runUntil(const std::function<bool()>& done, double seconds = 20);
    // The topmost row of the cat's orange in a column, or -1.
    int catTopRow(const QImage& image, int column) const;
    static bool near(QColor a, QColor b, int tolerance = 40);

    PictureFolder art;
    DirectoryResourceFolder folder{art.dir()};
    ManualRunLoop loop;
    FakeMovieService movies{loop};
    MacMotionParamsStore params;
    ScriptedRandom random;
    FakeReduceMotionSetting reduceMotion;
    FakeSystemIdle systemIdle;
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet fallbackNotes;
    CountingDefaults defaults;
    NotificationCenter notifications;
    NoWidgetReloader widgets;
    HerePresence presence;
    std::unique_ptr<MacIdleMonitor> idleMonitor;
    std::shared_ptr<ArtImageLibrary> images;
    std::unique_ptr<SkinCatalog> skins;
    QtSilhouetteRasterizer rasterizer{folder};
    PlaygroundSilhouetteCache silhouettes{rasterizer};
    // The skin's clip manifest for build() (empty: no clips play).
    Diz77ClipManifest manifest;
    // The typing props picture the catalog carries (its manifest names it).
    std::optional<Diz77TypingPropsImage> typingPropsImage;
    // The movies the root view's flow clip layer plays; none: no flow layer.
    MovieService* flowMovies = nullptr;
    // The app's answer whether a prop's picture loads; none: the tree is the placeholder.
    std::function<bool(std::string_view, const std::optional<std::string>&)> propImage;
    // For build(): a desktop that reports the pointer's moves to the world's wand and eyes,
    // so their poll rests while the pointer stands still. Without it nothing reports.
    void reportPointerMoves();
    std::unique_ptr<FakeWandInputSource> wandSource;
    std::unique_ptr<WandInputMonitor> wandInput;
    // The world's frame source for build(); none: timer frames on the loop at full rate.
    MotionFrameLinkFactory frameLinks;
    std::shared_ptr<PlaygroundWorld> world;
    std::unique_ptr<PlaygroundRootView> view;
};

}  // namespace nappaw::test
