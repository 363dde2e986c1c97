#pragma once
// The settings page's header: the title "桌面设置" and the tab strip in the first of the
// three arrangements that fits the width (see MacSettingsHeaderLayout), then the hairline
// that darkens and widens to both edges while the column under it is scrolled (an ease-out
// of 0.16 s, at once under reduce motion). Its height follows its width.
#include <functional>

#include <QWidget>

#include "base/RunLoop.hpp"
#include "den/MacSettingsTab.hpp"
#include "den/settings/MacSettingsHeader.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QScrollArea;

namespace nappaw {

class MacSettingsTabStrip;

class MacSettingsHeaderView final : public QWidget {
public:
    MacSettingsHeaderView(PaperEnvironment environment, std::function<void(MacSettingsTab)> onSelect,
                          QWidget* parent = nullptr);

    MacSettingsTabStrip& strip() const { return *strip_; }
    // The sideways scroller the strip stands in (it only scrolls in the last arrangement).
    QScrollArea& stripScroller() const { return *stripScroll_; }
    const MacSettingsHeaderLayout& arrangement() const { return layout_; }

    void setScrolled(bool scrolled);
    // The hairline as drawn now, and where.
    MacSettingsHairline hairline() const;
    QRectF hairlineRect() const;
    QRectF titleRect() const { return titleRect_; }

    // Lays the header out for a width and returns the height it needs there.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    // After the strip's widths changed (a dot came or went).
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        MacSettingsHeaderLayout layout;
        QRectF title;
        QRectF strip;  // the scroller's frame
        double contentBottom = 0;
    };
    Placement place(double width) const;
    double titleWidth() const;
    void tick();

    PaperEnvironment environment_;
    MacSettingsTabStrip* strip_;
    QScrollArea* stripScroll_;
    MacSettingsHeaderLayout layout_;
    QRectF titleRect_;
    double contentBottom_ = 0;
    bool scrolled_ = false;
    // The hairline's way from resting (0) to scrolled (1).
    double shareFrom_ = 0;
    double shareTo_ = 0;
    double animationStart_ = 0;
    TimerHandle frames_;
};

}  // namespace nappaw
