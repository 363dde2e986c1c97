#pragma once
// The how-to-earn card: a 292-point paper-cream card with the title beside the fish mark,
// one row per way of earning on the device (symbol, what to do, fish and how often), a thin
// rule, and the footer with the daily limit, wrapped to as many lines as it needs. Always
// light, whatever the desktop's scheme: it paints its own colours and hands its holder the
// light palette.
#include <QWidget>

#include <vector>

#include "fish/view/FishHowToEarnRows.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class ResourceFolder;

class FishHowToEarnCard : public QWidget {
public:
    static constexpr double kWidthPt = 292;
    static constexpr double kPaddingPt = 14;
    static constexpr double kSpacingPt = 10;
    static constexpr double kCornerRadiusPt = 22;
    static constexpr double kRowSpacingPt = 7;
    static constexpr double kRuleHeightPt = 1.5;

    explicit FishHowToEarnCard(FishFactDevice device, QWidget* parent = nullptr);
    // `bundle`: where the row symbols' pictures come from (none: their drawn stand-ins).
    FishHowToEarnCard(FishFactDevice device, const ResourceFolder* bundle, QWidget* parent = nullptr);

    FishFactDevice device() const { return device_; }
    const std::vector<FishHowToEarnRow>& rows() const { return rows_; }
    // The title, each row as "title value", then the footer.
    QStringList lines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where things are drawn, for the card's own width.
    QRectF titleRect() const;
    QRectF rowRect(int index) const;
    QRectF ruleRect() const;
    QRectF footerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QRectF title, rule, footer;
        std::vector<QRectF> rows;
        double height = 0;
    };
    Layout layout() const;

    FishFactDevice device_;
    const ResourceFolder* bundle_ = nullptr;
    std::vector<FishHowToEarnRow> rows_;
    QString title_;
    QString footer_;
};

}  // namespace nappaw
