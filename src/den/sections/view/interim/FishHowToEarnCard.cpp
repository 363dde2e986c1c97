/*
 * Builds the card's text from the device kind and takes both the card's size and its painting from
 * that list. The title comes first and the body lines follow, an order that sizeHint() and
 * paintEvent() rely on. Both work out the vertical spacing for themselves from the same fonts,
 * padding and gap, so a change to the layout in one has to be made in the other.
 */
#include "den/sections/view/interim/FishHowToEarnCard.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "base/Text.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {
constexpr double kHowToEarnPadding = 14;
constexpr double kHowToEarnLineGap = 6;
constexpr double kHowToEarnWidth = 240;
}  // namespace

FishHowToEarnCard::FishHowToEarnCard(FishFactDevice device, QWidget* parent) : QWidget(parent), device_(device) {
    // With this attribute Qt does not clear the background first, so paintEvent has to cover the
    // whole widget; its cream fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QStringList FishHowToEarnCard::lines() const {
    QStringList out{paperText(localized("怎么攒小鱼干", "小鱼干说明卡标题"))};
    switch (device_) {
        case FishFactDevice::mac:
            out << paperText(localized("久坐提醒后起身走一走", "小鱼干说明卡：电脑起身"))
                << paperText(localized("跟着 ta 做完一组拉伸", "小鱼干说明卡：电脑拉伸"))
                << paperText(localized("喝够今天的水", "小鱼干说明卡：喝水目标"));
            break;
        case FishFactDevice::watch:
        case FishFactDevice::iphone:
        case FishFactDevice::windows:
            out << paperText(localized("起身、拉伸、喝够水都能攒到", "小鱼干说明卡：其他设备"));
            break;
    }
    out << paperText(localized("每天有上限，第二天重新计算", "小鱼干说明卡：每日上限"));
    return out;
}

QSize FishHowToEarnCard::sizeHint() const {
    const QFont title = paperQFont(MacType::emphasis);
    const QFont body = paperQFont(MacType::caption);
    double h = kHowToEarnPadding * 2 + QFontMetricsF(title).height();
    // The title is not a body line: the mac list has five entries and so four body lines, the
    // others three entries and two.
    const int bodyLines = static_cast<int>(lines().size()) - 1;
    // Each body line brings the gap above it, so no gap is left under the last one.
    h += bodyLines * (QFontMetricsF(body).height() + kHowToEarnLineGap);
    // Rounded up, so that a fractional font height does not eat into the bottom padding.
    return QSize(static_cast<int>(kHowToEarnWidth), static_cast<int>(std::ceil(h)));
}

void FishHowToEarnCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), paperColor(PaperInk::cream));
    const QStringList all = lines();
    const QFont title = paperQFont(MacType::emphasis);
    const QFont body = paperQFont(MacType::caption);
    double y = kHowToEarnPadding;
    const double w = width() - 2 * kHowToEarnPadding;
    p.setFont(title);
    p.setPen(paperColor(PaperInk::ink));
    const double titleH = QFontMetricsF(title).height();
    p.drawText(QRectF(kHowToEarnPadding, y, w, titleH), Qt::AlignLeft | Qt::AlignVCenter, all.value(0));
    y += titleH + kHowToEarnLineGap;
    p.setFont(body);
    p.setPen(paperColor(PaperInk::inkSoft));
    const double bodyH = QFontMetricsF(body).height();
    for (qsizetype i = 1; i < all.size(); ++i) {
        p.drawText(QRectF(kHowToEarnPadding, y, w, bodyH), Qt::AlignLeft | Qt::AlignVCenter, all[i]);
        y += bodyH + kHowToEarnLineGap;
    }
}

}  // namespace nappaw
