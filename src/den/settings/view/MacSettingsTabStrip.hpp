#pragma once
// The settings page's tab strip: the four tabs in order on a light-paper capsule, regular or
// compact. A tab button shows its title (and, on `more` while an update waits, the red
// dot); the chosen one sits on a brown capsule with cream text, and a change of choice
// springs over (at once under reduce motion). Buttons are spoken by their titles and the
// chosen one reads as checked.
#include <array>
#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "base/RunLoop.hpp"
#include "den/MacSettingsTab.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishPress;

class MacSettingsTabButton final : public QAbstractButton {
public:
    MacSettingsTabButton(MacSettingsTab tab, PaperEnvironment environment, QWidget* parent = nullptr);

    MacSettingsTab tab() const { return tab_; }
    bool isCompact() const { return compact_; }
    void setCompact(bool compact);
    bool isSelected() const { return isChecked(); }
    // Springs the brown capsule in or out.
    void setSelected(bool selected);
    bool showsDot() const { return showsDot_; }
    void setShowsDot(bool shows);
    // 0: plain, 1: fully chosen (between while the spring moves).
    double selectedShare() const;
    bool isAnimating() const;

    // The width this button takes in either form (the dot included when due).
    double widthFor(bool compact) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The choice is the router's: a click never toggles the checked state by itself.
    void nextCheckState() override {}

private:
    void tick();

    MacSettingsTab tab_;
    PaperEnvironment environment_;
    MacSquishPress* press_;
    bool compact_ = false;
    bool showsDot_ = false;
    PaperSpringValue share_;
    TimerHandle frames_;
};

class MacSettingsTabStrip final : public QWidget {
public:
    MacSettingsTabStrip(PaperEnvironment environment, std::function<void(MacSettingsTab)> onSelect,
                        QWidget* parent = nullptr);

    bool isCompact() const { return compact_; }
    void setCompact(bool compact);
    void setSelectedTab(MacSettingsTab tab);
    // The red dot on one tab (the caller applies the dot rule).
    void setShowsDot(MacSettingsTab tab, bool shows);

    MacSettingsTabButton* button(MacSettingsTab tab) const;
    // The strip's width in either form, as it would be laid out now.
    double widthFor(bool compact) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    bool compact_ = false;
    std::array<MacSettingsTabButton*, 4> buttons_{};
};

}  // namespace nappaw
