#pragma once
// The chip both pickers are made of: a squish-press button that reports itself checked when
// chosen and never checks itself on a click (the picker decides). Round chips draw their
// label on a 32-point circle centred in their 44-point square, which takes clicks as a
// whole; capsule chips are their own capsule, which is also their hit shape.
#include <string>

#include <QAbstractButton>
#include <QColor>

#include "paper/MacType.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishPress;

class PlaysChip final : public QAbstractButton {
public:
    enum class Shape { round, capsule };

    PlaysChip(Shape shape, std::string label, std::string spokenName, bool sensoryFeedback,
              PaperEnvironment environment, QWidget* parent);

    void setChosen(bool chosen);
    bool isChosen() const { return isChecked(); }
    QColor fillColour() const;
    QColor textColour() const;
    // Where the circle or the capsule is drawn.
    QRectF shapeRect() const;
    MacSquishPress& press() const { return *press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    MacSquishPress* press_;
};

}  // namespace nappaw
