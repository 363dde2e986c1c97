/*
 * Gives the widget tests a QApplication, off-screen rendering and synthetic left clicks. The
 * application is created when GoogleTest sets up its global environments, just before the first
 * test, so a widget can be built in a test body but not in a static initializer. Mouse events are
 * delivered synchronously: when a press or release helper returns, the widget's handlers have run.
 */
#include "PaperViewFixture.hpp"

#include <cstdlib>
#include <memory>

namespace nappaw::testing {

namespace {

class PaperQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps referring to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "paper_view_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// GoogleTest owns and deletes the environment; the constant only makes the registration run before
// main.
const auto* const kPaperQtEnvironment = ::testing::AddGlobalTestEnvironment(new PaperQtEnvironment);

void paperSendMouse(QWidget& widget, QEvent::Type type, QPointF at) {
    // The buttons still held after the event: left on a press, none on a release.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace

QImage renderPaperWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground, pixels the widget does not paint stay transparent.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

void paperPress(QWidget& widget, QPointF at) { paperSendMouse(widget, QEvent::MouseButtonPress, at); }
void paperRelease(QWidget& widget, QPointF at) { paperSendMouse(widget, QEvent::MouseButtonRelease, at); }

void paperClick(QWidget& widget, QPointF at) {
    paperPress(widget, at);
    paperRelease(widget, at);
}

int paperColourDistance(QColor a, QColor b) {
    // The largest single-channel difference, not the sum: differences of 6, 3, 0 and 0 give 6.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

int paperCountPixels(const QImage& image, QColor colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (paperColourDistance(image.pixelColor(x, y), colour) <= tolerance) ++count;
        }
    }
    return count;
}

}  // namespace nappaw::testing
