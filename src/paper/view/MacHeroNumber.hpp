#pragma once
// A big rounded number (black weight, even figures, tracking -1.2) with an optional
// denominator at half its size in soft ink, and an optional column of unit (label face) and
// detail (caption face) beside it, 8 points apart, the column's last line on the number's
// baseline. The number row always reads left to right. Its size is min(1.2 × base, scaled ×
// base / 46); with no text size setting on this desktop the scaled size stays 46. A number
// too wide for its space shrinks to 75 % before it is cut.
#include <optional>
#include <string>

#include <QWidget>

#include "paper/PaperMetrics.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

struct MacHeroNumberContent {
    std::string value{};
    std::optional<std::string> denominator{};
    std::optional<std::string> unit{};
    std::optional<std::string> detail{};
    double baseSize = 48;
    double scaledSize = PaperHeroNumberMetrics::kScaledMetricBase;
    friend bool operator==(const MacHeroNumberContent&, const MacHeroNumberContent&) = default;
};

class MacHeroNumber final : public QWidget {
public:
    explicit MacHeroNumber(MacHeroNumberContent content, QWidget* parent = nullptr);

    void setContent(MacHeroNumberContent content);
    const MacHeroNumberContent& content() const { return content_; }

    double numberPointSize() const;
    // The fonts as drawn at the current width.
    QFont valueFont() const;
    QFont denominatorFont() const;
    // Where each part is drawn now (empty when absent).
    QRectF valueRect() const;
    QRectF denominatorRect() const;
    QRectF sideColumnRect() const;
    double valueScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QFont value, denominator, unit, detail;
        double valueScale = 1;
        QString valueText;  // elided when even 75 % does not fit
        QRectF valueRect, denominatorRect, unitRect, detailRect, sideRect;
        double baseline = 0;
        QSizeF size;
    };
    Layout layoutFor(double width) const;

    MacHeroNumberContent content_;
};

}  // namespace nappaw
