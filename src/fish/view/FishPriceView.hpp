#pragma once
// The fish price pill: an amber capsule holding, left to right, the optional lock, prefix,
// fish mark, number (or custom text), suffix, dark badge and question mark, in three sizes.
// A pill with a tap action or an interactive tip is a button: it grows to 1.03 while the
// pointer rests on it and squashes while pressed (both on the shared spring, neither under
// reduce motion). Resting the pointer on it opens the how-to-earn card for this computer
// below it; an interactive pill's tap toggles the card. One accessible element, spoken by
// its label.
#include <QWidget>

#include <memory>
#include <optional>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "fish/view/FishPriceModel.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class FishHowToEarnCard;

// The tip's window: the card below the pill, without taking focus or the pointer.
class FishPriceTipWindow final : public QWidget {
public:
    // The arrow above the card, its point on the pill's bottom edge.
    static constexpr double kArrowHeightPt = 7;
    static constexpr double kArrowWidthPt = 16;
    FishPriceTipWindow(FishPriceTip& tip, PaperEnvironment environment);
    FishHowToEarnCard& card() const { return *card_; }
    // The arrow's point in the window's coordinates: over the pill's middle, even where the
    // window is pushed sideways to stay on the screen.
    QPointF arrowPoint() const { return {arrowX_, 0}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FishPriceTip& tip_;
    FishHowToEarnCard* card_;
    bool placing_ = false;
    double arrowX_ = 0;
    friend class FishPriceView;
};

class FishPriceView final : public QWidget {
public:
    FishPriceView(FishPrice value, PaperEnvironment environment, QWidget* parent = nullptr);
    ~FishPriceView() override;

    const FishPrice& value() const { return value_; }
    void setValue(FishPrice value);

    FishPriceMetrics metrics() const { return FishPriceMetrics::of(value_.size); }
    bool isButton() const { return value_.isButton(); }
    QFont textFont() const;
    // Where the capsule and the glyph's frame are drawn (before hover growth and squash).
    QRectF capsuleRect() const;
    QRectF glyphRect() const;
    // The texts drawn beside the glyph, in order (lock and marks left out).
    QStringList shownTexts() const;
    // The scale the custom text is drawn at to fit the pill's width: down to 85 % before it
    // is cut; a number is never shrunk.
    double numberTextScale() const;

    // The label's scale now: the hover growth times the press squash.
    double hoverScale() const;
    double pressedScaleX() const;
    double pressedScaleY() const;

    FishPriceTip& tip() { return tip_; }
    // The open tip's window; null while the tip is shut.
    FishPriceTipWindow* tipWindow() const { return tipWindow_.get(); }

    QSize sizeHint() const override;
    // A custom text may shrink to 85 %: the pill can be that much narrower.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class ItemKind { lock, text, glyph, badge, infoMark };
    struct Item {
        ItemKind kind;
        QString text;
        double width = 0;
        double height = 0;
    };
    std::vector<Item> items() const { return items(numberTextScale()); }
    std::vector<Item> items(double numberScale) const;
    QSizeF contentSize() const;
    QSizeF contentSize(double numberScale) const;
    QSize sizeFor(double numberScale) const;
    void applySizePolicy();
    double margin() const;
    void setHoverTarget(bool hovering);
    void setPressed(bool pressed);
    void animate();
    void showTipChanged(bool show);

    FishPrice value_;
    PaperEnvironment environment_;
    FishPriceTip tip_;
    PaperSpringValue hover_;
    PaperSpringValue press_;
    bool pressed_ = false;
    TimerHandle frames_;
    Subscription tipShown_;
    std::unique_ptr<FishPriceTipWindow> tipWindow_;
};

}  // namespace nappaw
