#pragma once
// What the offscreen widget tests share: the program's one QApplication, made before its
// first test and gone after its last (including this header registers it), a click in the
// middle of a widget, and a count of the paint events widgets receive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace nappaw::test {

class QtWidgetTestApplication final : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "lumaro_widget_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtWidgetTestApplication =
    ::testing::AddGlobalTestEnvironment(new QtWidgetTestApplication);

// A left press and release in the middle of the widget, sent straight to it.
inline void clickMiddle(QWidget& widget) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// The most opaque pixel the widget draws on a transparent image (at its size, or its size
// hint when it was never laid out): a usable kit control draws its fill or ink fully
// opaque, a disabled one only faded.
inline int strongestAlpha(QWidget& widget) {
    if (widget.size().isEmpty() || widget.width() < 2) widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, image.pixelColor(x, y).alpha());
    }
    return strongest;
}

// Counts the paint events a widget and the children it has when counting starts receive.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& root) {
        root.installEventFilter(this);
        for (QWidget* child : root.findChildren<QWidget*>()) child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace nappaw::test
