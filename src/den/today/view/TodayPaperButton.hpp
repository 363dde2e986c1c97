#pragma once
// The today page's painted buttons: a title (or a symbol) on a capsule or a disc, in the
// squash press of the paper kit. One class serves the drink chips, the stepper's round
// buttons, the confirm, stand and stretch buttons and the underlined "收起". The title is
// the accessible name (a symbol button is named by its label).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishPress;

class TodayPaperButton final : public QAbstractButton {
public:
    enum class Shape : std::uint8_t { capsule, circle, plain };

    struct Style {
        PaperFontSpec font = MacType::label;
        PaperColor textColour = PaperInk::onBrown;
        // None: no background.
        std::optional<PaperColor> fill = PaperInk::brown;
        Shape shape = Shape::capsule;
        bool underline = false;
        double minHeight = 36;
        // Space left and right of the title inside the shape.
        double horizontalInset = 12;
        // Takes all the width it is given (else its title's width).
        bool expands = false;
        // The title shrinks down to this share of its size before it is cut.
        double minScale = 1;
        // Drawn in place of the title (the title stays the spoken name).
        std::optional<std::string> symbol;
        // Fixed side of a circle.
        double circleSide = 28;
    };

    TodayPaperButton(std::string title, Style style, std::function<void()> action, PaperEnvironment environment,
                     QWidget* parent = nullptr);

    std::string title() const { return text().toStdString(); }
    void setTitle(const std::string& title);
    const Style& style() const { return style_; }
    void setStyle(const Style& style);
    // Drawn at this opacity (the stretch button while it waits).
    void setDrawOpacity(double opacity);
    double drawOpacity() const { return opacity_; }
    MacSquishPress& press() const { return *press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    PaperEnvironment environment_;
    double opacity_ = 1;
    MacSquishPress* press_;
};

}  // namespace nappaw
