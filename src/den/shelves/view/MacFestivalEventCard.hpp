#pragma once
// One running festival event in the den: its teaser picture, title, dates, reward and
// status, and the rule for active days. A tap anywhere on the card shows that festival on the
// desktop as a preview, or ends the preview; the status chip says when it is on.
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

#include "base/Published.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class MacFestivalOverlayState;

// A bundle picture by asset name; a null pixmap when it is missing (then nothing is drawn).
using MacFestivalTeaserPictures = std::function<QPixmap(std::string_view name)>;

class MacFestivalEventCard final : public QWidget {
public:
    static constexpr double kPaddingPt = 14;
    static constexpr double kCornerRadiusPt = 22;

    // Where each part of the card sits at a width; empty rectangles for parts not shown.
    struct Layout {
        QRectF picture;
        QRectF title;
        QRectF dateRange;
        QRectF reward;
        QRectF chip;
        QRectF rule;
        double height = 0;
    };

    MacFestivalEventCard(FishEventProgress event, MacFestivalOverlayState& overlay, QWidget* parent = nullptr);
    MacFestivalEventCard(FishEventProgress event, MacFestivalOverlayState& overlay,
                         MacFestivalTeaserPictures pictures, QWidget* parent = nullptr);

    const FishEventProgress& progress() const { return event_; }
    // "FestivalTeaserXmas" or "FestivalTeaserCny" by the event's id; none for other events.
    static std::optional<std::string_view> teaserPictureName(std::string_view eventID);
    bool isPreviewing() const;
    QString titleText() const;
    std::optional<QString> dateRangeText() const;
    std::optional<QString> rewardLineText() const;
    QString chipText() const;
    QColor chipColour() const;
    static QString activeDayRuleText();
    Layout layoutFor(double width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap teaser() const;

    FishEventProgress event_;
    MacFestivalOverlayState& overlay_;
    MacFestivalTeaserPictures pictures_;
    bool pressed_ = false;
    Subscription overlayChanges_;
};

}  // namespace nappaw
