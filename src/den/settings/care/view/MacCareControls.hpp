#pragma once
// The small controls the care rows share:
// - MacMinutesChip: a squish-press capsule with its label ("30 分", "ml"), brown with
//   cream text when selected, else ink text on the given fill (cream, or clear);
// - MacRoundStepper: "−", the value text (at least 52 wide) and "+", the two buttons ink
//   on 24-point discs of the given colour, laid on a capsule of another colour; its buttons
//   are never disabled (each action keeps its value in range itself);
// - MacOptionStrip: the sub-row under a reminder row: its label, then its controls at the
//   trailing end, on a paper card with 16-point corners, indented 42 with 12 below;
// - MacUnitChips: the ml and oz chips on a paper capsule.
// Every button is spoken by its visible text.
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "paper/PaperInk.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "wellness/DrinkSource.hpp"

class QLabel;
class QHBoxLayout;

namespace nappaw {

class MacSquishPress;

class MacMinutesChip final : public QAbstractButton {
public:
    MacMinutesChip(std::string label, PaperColor unselectedFill, bool unselectedFillClear, std::function<void()> action,
                   PaperEnvironment environment, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QColor fillColour() const;
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaperColor unselectedFill_;
    bool unselectedFillClear_;
    bool selected_ = false;
    MacSquishPress* press_;
};

class MacRoundStepper final : public QWidget {
public:
    // spokenName names the stepper as a whole (its buttons are spoken "−" and "+").
    MacRoundStepper(std::function<void()> minus, std::function<void()> plus, PaperColor circleFill,
                    PaperColor capsuleFill, std::string spokenName, QWidget* parent = nullptr);

    void setValueText(const std::string& text);
    QString valueText() const;
    QAbstractButton* minusButton() const { return minus_; }
    QAbstractButton* plusButton() const { return plus_; }
    QLabel* valueLabel() const { return value_; }
    QColor capsuleColour() const;
    QColor circleColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaperColor capsuleFill_;
    PaperColor circleFill_;
    QAbstractButton* minus_;
    QLabel* value_;
    QAbstractButton* plus_;
};

class MacOptionStrip final : public QWidget {
public:
    MacOptionStrip(std::string label, std::vector<QWidget*> controls, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    // The paper card inside the indent.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

class MacUnitChips final : public QWidget {
public:
    MacUnitChips(std::function<void(WaterUnit)> choose, PaperEnvironment environment, QWidget* parent = nullptr);

    void setUnit(WaterUnit unit);
    MacMinutesChip* chip(WaterUnit unit) const { return unit == WaterUnit::ml ? ml_ : oz_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacMinutesChip* ml_;
    MacMinutesChip* oz_;
};

}  // namespace nappaw
