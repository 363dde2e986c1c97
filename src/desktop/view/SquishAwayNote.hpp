#pragma once
// The paper note in which the pet leaves a message while it is away: a bold head line, an
// optional rest and an optional call to action, on a paper scrap (the bundle's picture when
// it has one, else a rounded paper shape), tilted a little counter-clockwise.
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>

class QPainter;

namespace nappaw {

class ArtImageLibrary;

struct SquishAwayNote {
    enum class Scale { phone, mac, watch };
    static constexpr const char* kBackgroundImageName = "AwayPaperNoteBG";
    static constexpr double kTiltDegrees = -3.5;
    static constexpr double kCornerRadius = 6;

    std::string text{};
    Scale scale = Scale::mac;
    std::optional<std::string> actionText{};
    bool actionUnderlined = false;
    // The bundle's pictures; none or without the scrap: the drawn paper.
    const ArtImageLibrary* images = nullptr;

    bool hasBackgroundImage() const;
    double maxTextWidth() const;
    // Upright size; drawing tilts it about its centre.
    QSizeF size() const;
    void paint(QPainter& painter, const QRectF& frame) const;
    friend bool operator==(const SquishAwayNote&, const SquishAwayNote&) = default;
};

}  // namespace nappaw
