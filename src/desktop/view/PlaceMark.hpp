#pragma once
// A dot and a place label that say where the pet is: a solid dot while it is here, a ring
// while it is away. Read aloud as one sentence of the pet's name and the place.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string>

class QPainter;

namespace nappaw {

struct PlaceMark {
    enum class Presence { here, away };
    static constexpr double kDotSide = 8;
    static constexpr double kRingWidth = 1.5;
    static constexpr double kSpacing = 6;

    Presence presence = Presence::here;
    std::string place{};
    std::string petName{};

    QSizeF size() const;
    void paint(QPainter& painter, const QRectF& frame) const;
    QString accessibilityLabel() const;
    friend bool operator==(const PlaceMark&, const PlaceMark&) = default;
};

}  // namespace nappaw
