#pragma once
// The card that hangs from the pet's cat tree like a paper tag: where the pet is, one main
// action (call it to this computer, or send it back up the tree) and one row action (open
// the desktop den). It reports its controls' rectangles so the click-through panel lets
// clicks reach them and knows which one the pointer is over. A pure function of its values;
// the caller places it and runs a control's action when it is clicked.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <string>

#include "desktop/view/PlaceMark.hpp"
#include "world/PlaygroundAwaySummary.hpp"

class QPainter;

namespace nappaw {

struct PlaygroundTreeCard {
    static constexpr double kWidth = 212;
    static constexpr double kPadding = 14;
    static constexpr double kCornerRadius = 22;
    static constexpr double kStackSpacing = 10;
    static constexpr double kHeaderSpacing = 6;
    static constexpr double kHeaderMinGap = 4;
    static constexpr double kButtonMinHeight = 36;
    static constexpr double kButtonPaddingX = 14;
    static constexpr double kCapsulePaddingY = 9;
    static constexpr double kRowPaddingX = 12;
    static constexpr double kRowCornerRadius = 12;
    static constexpr double kHoveredButtonOpacity = 0.86;
    static constexpr double kCapsuleOpacity = 0.65;
    static constexpr double kRowOpacity = 0.34;
    static constexpr double kHoveredRowOpacity = 0.78;
    static constexpr const char* kCallID = "call";
    static constexpr const char* kSummonID = "summon";
    static constexpr const char* kSwapID = "swap";

    std::string petName{};
    std::string furnitureTitle{};
    bool isPetAway = false;
    bool isPetOnTree = false;
    std::string petSpotLabel{};
    PlaygroundAwaySummary awaySummary{};
    std::optional<std::string> hoveredControlID{};

    enum class MainRow { none, incomingCapsule, call, summon };
    MainRow mainRow() const;

    // Card-local rectangles (origin at the card's top-left).
    struct Layout {
        QSizeF size;
        QRectF placeMark;
        std::optional<QRectF> headerSide;
        std::optional<QRectF> main;
        QRectF divider;
        QRectF swapRow;
    };
    Layout layout() const;
    QSizeF size() const { return layout().size; }
    // The controls' rectangles for a card drawn at `origin`, by control id.
    std::map<std::string, QRectF> controlRects(QPointF origin) const;

    PlaceMark placeMark() const;
    // The header's side text: the status badge while away, else where the pet sits.
    std::optional<QString> headerSideText() const;
    // The main row's text; none without one.
    std::optional<QString> mainRowText() const;
    QString swapRowText() const;
    // The card's colour: lilac while the pet urges the user to stand from the watch.
    bool usesWatchColour() const { return isPetAway && awaySummary.isX2SedentaryOnWatch; }

    // `pressed`: how far each control (by id) is squished; absent ones rest.
    void paint(QPainter& painter, QPointF origin, const std::map<std::string, double>& pressed = {}) const;
    friend bool operator==(const PlaygroundTreeCard&, const PlaygroundTreeCard&) = default;
};

}  // namespace nappaw
