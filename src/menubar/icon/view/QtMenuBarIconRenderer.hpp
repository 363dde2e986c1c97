#pragma once
// Paints the tray's cat head into square pictures for the tray: the head in the scheme's
// colour with a ring of the other one round its edge.
#include <QColor>
#include <QImage>
#include <QPainterPath>

#include <map>

#include "menubar/icon/MacMenuBarExtra.hpp"
#include "menubar/icon/MacMenuBarIcon.hpp"

namespace nappaw {

class QtMenuBarIconRenderer final : public MenuBarIconRenderer {
public:
    // The system red of the update dot.
    static constexpr QRgb kBadgeRed = qRgb(255, 59, 48);

    // The plain heads are drawn once per shape and ink; the dotted head every time.
    StatusItemIcon render(const MenuBarIconVariant& variant) override;

    // One square picture of sizePx pixels.
    static QImage renderImage(const MenuBarIconVariant& variant, int sizePx);
    static QPainterPath designPath(std::span<const IconPathStep> steps);
    static StatusItemPixmap toPixmap(const QImage& image);

private:
    std::map<MenuBarIconVariant, StatusItemIcon> templates_;
};

}  // namespace nappaw
