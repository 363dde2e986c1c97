/*
 * Sets up the playground's world and root view for tests, with painted pictures on disk as the
 * cat's art and a manual loop as the clock. The fixture's constructor writes the pictures and
 * opens the image library over them; build() then wires skins, clip catalog, world and view
 * together, shows the view and starts the world. What a test wants changed, such as the manifest,
 * propImage or reportPointerMoves(), must be in place before build(), which reads it once.
 * Afterwards tests move time with runUntil() and look at pixels through render() and catTopRow().
 */
#include "RootViewFixture.hpp"

#include <QApplication>
#include <QPainter>

#include <random>

#include "characters/view/BuiltinSkins.hpp"
#include "clips/Diz77ClipCatalog.hpp"

namespace nappaw::test {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for as long as it lives, so these must be
        // static.
        static int argc = 1;
        static char name[] = "desktop_view_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Ends the application while the test run is still in progress, not during static destruction
    // after main.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, hence no delete.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The sitting cat: an opaque orange oval touching the bottom edge, so it stands on narrow feet.
QImage sitPicture() {
    QImage image(80, 100, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without this fill the area around the oval would be
    // random.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(kCatOrange);
    p.drawEllipse(QRect(0, 0, 80, 100));
    return image;
}

// A blink overlay: a blue band where the eyes are, transparent elsewhere.
QImage blinkPicture() {
    QImage image(80, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(15, 30, 50, 12), kBlinkBlue);
    return image;
}

}  // namespace

std::shared_ptr<const nlohmann::json> CountingDefaults::value(std::string_view key) const {
    // Counts the request even when the key has no value. The map is mutable because reading
    // settings is a const operation.
    ++reads_[std::string(key)];
    return stored_.value(key);
}

int CountingDefaults::reads(std::string_view key) const {
    const auto found = reads_.find(key);
    return found == reads_.end() ? 0 : found->second;
}

PictureFolder::PictureFolder()
    : dir_(std::filesystem::temp_directory_path() / ("root-view-art-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(dir_);
}

// The pictures last only as long as the fixture's art member.
PictureFolder::~PictureFolder() { std::filesystem::remove_all(dir_); }

void PictureFolder::add(const std::string& name, const QImage& image) {
    // QImage chooses the file format from the .png suffix.
    image.save(QString::fromStdString((dir_ / (name + ".png")).string()));
}

RootViewTest::RootViewTest() {
    defaults.setBool("mac.wand.tutorialCompleted.v1", true);
    idleMonitor = std::make_unique<MacIdleMonitor>(loop, systemIdle);
    for (const char* name : {"Diz77V4ArtSit", "Diz77V5ArtSit", "Diz77V4ArtMaster", "Diz77V4ArtLoaf"})
        art.add(name, sitPicture());
    for (const char* name : {"Diz77V4ArtSitBlinkHalf", "Diz77V4ArtSitBlinkClosed", "Diz77V4ArtSitBlinkOpen"})
        art.add(name, blinkPicture());
    images = std::make_shared<ArtImageLibrary>(folder);
}

RootViewTest::~RootViewTest() {
    // The view was handed the world, so it goes first. Both go while the loop, skins and settings
    // they were given still exist.
    view.reset();
    world.reset();
}

// Call before build(): the world receives wandInput there, and otherwise gets a null pointer.
void RootViewTest::reportPointerMoves() {
    wandSource = std::make_unique<FakeWandInputSource>(loop);
    wandInput = std::make_unique<WandInputMonitor>(loop, wandSource.get(), nullptr);
}

void RootViewTest::build(QSize canvas) {
    skins = std::make_unique<SkinCatalog>(makeBuiltinSkins(images), defaults, nullptr, notifications, widgets, loop);
    // One catalog serves every skin, since the lambda below ignores the identifier it is given.
    auto catalog = std::make_shared<Diz77ClipCatalog>("builtin.77art", Diz77ClipRoster::emptyRoster(),
                                                      manifest, typingPropsImage);
    PlaygroundWorldServices services{.runLoop = loop,
                                     .movies = movies,
                                     .params = params,
                                     .random = random,
                                     .reduceMotion = reduceMotion,
                                     .systemIdle = systemIdle,
                                     .pendingReview = pendingReview,
                                     .fallbackNotes = fallbackNotes,
                                     .catalogForSkin = [catalog](std::string_view) { return catalog; },
                                     .standardDefaults = &defaults,
                                     .notifications = &notifications,
                                     .skins = skins.get(),
                                     .frameLinks = frameLinks};
    world = PlaygroundWorld::make(services, {.presence = &presence, .wandInput = wandInput.get(), .idleMonitor = idleMonitor.get()});
    // Set before the view is made and the world starts, so no frame is drawn with the default
    // answer.
    if (propImage) world->macPropImage = propImage;
    view = std::make_unique<PlaygroundRootView>(PlaygroundRootViewServices{.world = world,
                                                                           .runLoop = loop,
                                                                           .skins = *skins,
                                                                           .params = params,
                                                                           .reduceMotion = reduceMotion,
                                                                           .silhouettes = silhouettes,
                                                                           .images = images,
                                                                           .notifications = &notifications,
                                                                           .movies = flowMovies});
    view->resize(canvas);
    view->show();
    world->start();
    // Virtual time only: work due within the first 0.1 s runs before the test continues.
    loop.advance(0.1);
}

// The fixed format gives tests the same pixel layout whatever the grab returns.
QImage RootViewTest::render() { return view->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

bool RootViewTest::runUntil(const std::function<bool()>& done, double seconds) {
    // Steps virtual time in sixtieths of a second, about 1200 steps for the default 20 s. The
    // condition is tested before each step and once more after the last, so zero seconds still
    // checks it once.
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        if (done()) return true;
        loop.advance(1.0 / 60);
    }
    return done();
}

int RootViewTest::catTopRow(const QImage& image, int column) const {
    // Scans downwards, so the first match is the cat's upper edge in that column. The tolerance of
    // 30 accepts (210, 150, 60) but not the blink's blue.
    for (int y = 0; y < image.height(); ++y)
        if (near(image.pixelColor(column, y), kCatOrange, 30)) return y;
    return -1;
}

bool RootViewTest::near(QColor a, QColor b, int tolerance) {
    // Only the alpha of a is tested, so pass the rendered pixel first; transparent and faint edge
    // pixels never match. Each channel must be within the tolerance by itself.
    return a.alpha() > 200 && std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace nappaw::test
