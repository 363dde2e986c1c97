/*
 * Sets up the process-wide Qt application and, for each test, a stretch session driven by a manual
 * run loop. A global test environment settles the display and Qt's platform variables before it
 * constructs the application, so a fixture can ask during its own SetUp which platform it got. The
 * folder of frame files is shared by the whole process, while the loop, session and window owner
 * are new for each test. The window owner refers to the session and is torn down before it.
 */
#include "StretchViewFixture.hpp"

#include <QApplication>
#include <QCoreApplication>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "stretch/FollowClipMeta.hpp"
#include "stretch/MacFollowFrames.hpp"
#include "stretch/MacHeadMotion.hpp"

namespace nappaw::test {

namespace {

// A bundle with an (empty) file for every follow-clip frame; the decoder ignores contents.
const std::filesystem::path& frameBundle() {
    // Built once, on the first fixture's construction. The process id in the name keeps test
    // programs running at the same time out of each other's folder.
    static const std::filesystem::path root = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("lumaro-stretch-view-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would mix its files with the new
        // ones.
        std::filesystem::remove_all(dir);
        const auto folder = dir / std::string(kFollowFrameFolder);
        std::filesystem::create_directories(folder);
        for (const auto& clip : FollowClipMeta::allDescriptors()) {
            for (int i = 0; i < clip.frameCount; ++i)
                std::ofstream(folder / (FollowClipMeta::frameResourceName(clip.resourcePrefix, i) + "." +
                                        std::string(kFollowFrameExtension)));
        }
        // atexit takes a plain function pointer, so the lambda cannot capture dir and builds the
        // path again. The error_code overload keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("lumaro-stretch-view-" + std::to_string(::getpid())),
                                        ignored);
        });
        return dir;
    }();
    return root;
}

}  // namespace

namespace {
// Stays empty unless SetUp finds LUMARO_TEST_DISPLAY set; an empty value leads to the offscreen
// branch.
std::string& chosenDisplay() {
    static std::string display;
    return display;
}
}  // namespace

std::string testDisplay() { return chosenDisplay(); }

namespace {

// The program's QApplication, made before the first test and destroyed after the last, so
// the toolkit's font and display state is released at the end.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        const char* wanted = std::getenv("LUMARO_TEST_DISPLAY");
        if (wanted && *wanted) {
            // A server of our own: these tests move the keyboard focus, which other test
            // programs sharing the named display would take away from them.
            std::string why;
            desktop_ = testing::PrivateDesktop::start(testing::PrivateDesktop::Manager::none, &why);
            // If no private server starts, the tests fall back to the display named in the
            // variable.
            chosenDisplay() = desktop_ ? desktop_->display() : std::string(wanted);
        }
        const std::string display = testDisplay();
        if (!display.empty()) {
            // Qt on the real X server, not the offscreen platform.
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", QByteArray::fromStdString(display));
        } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            // Reached only when the caller chose no platform, so a value already in the
            // environment is kept.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "stretch_view_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        // The application goes first because it may still hold a connection to the X server that
        // desktop_ runs.
        app_.reset();
        desktop_.reset();
    }

private:
    std::unique_ptr<testing::PrivateDesktop> desktop_;
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object and deletes it.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool ensureQtApplication() {
    return QApplication::instance() != nullptr && QGuiApplication::platformName() == QLatin1String("xcb");
}

StretchViewTest::StretchViewTest() : bundle(frameBundle()) {}

StretchViewTest::~StretchViewTest() {
    windows_.reset();
    session.reset();
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions alone, so they are sent here, while the loop, world
    // and other members that widgets may refer to still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void StretchViewTest::SetUp() {
    onX = ensureQtApplication();
    MacStretchSession::Recorders recorders;
    recorders.recordStretchSet = [this](int reps, std::int64_t at) { sets.push_back({reps, at}); };
    recorders.recordStretchTogether = [](FishFactSource, int, std::int64_t, double) {};
    session = std::make_unique<MacStretchSession>(loop, std::make_unique<MacHeadMotion>(loop, attitude, standard),
                                                  bundle, decoder, screenReader, std::move(recorders));
    // One 1920 × 1080 screen with a 32-point panel on top; the pointer in its middle.
    screens.set({DesktopScreen{.displayID = 1, .name = "test", .frame = {0, 0, 1920, 1080},
                               .visibleFrame = {0, 32, 1920, 1048}, .isPrimary = true}});
    pointer.moveTo({960, 540});
}

MacStretchWindows& StretchViewTest::windows() {
    // Built on first use, so a test can change screens or pointer beforehand; the session must
    // already exist.
    if (!windows_) {
        windows_ = std::make_unique<MacStretchWindows>(MacStretchWindows::Services{
            .loop = loop, .session = *session, .world = world, .dock = dock, .screens = screens,
            .pointer = pointer, .bundle = nullptr});
    }
    return *windows_;
}

void StretchViewTest::openSession() {
    session->setOpen(true);
    session->begin();
    session->head().start();
    session->startHeadPoll();
    loop.runPending();
}

void StretchViewTest::press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    // The receiver is picked once, so the release reaches the same widget even if the press moves
    // the focus.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(receiver, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(receiver, &up);
}

void StretchViewTest::settle() {
    loop.runPending();
    QCoreApplication::processEvents();
    // Qt's handlers may have posted new work to the manual loop, which this second run carries
    // out.
    loop.runPending();
}

}  // namespace nappaw::test
