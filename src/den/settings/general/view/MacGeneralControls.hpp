#pragma once
// The small painted pieces of the more tab's general rows: a text button on an optional
// capsule (in the kit's squash press, with the alignment feedback), a capsule tag, and a
// label in a font and colour of the kit.
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishPress;

// A font of the kit with its weight set to bold on top.
PaperFontSpec paperBold(PaperFontSpec spec);
// A label in a kit font and colour; wrapping labels take the width they are given.
QLabel* makeGeneralLabel(const std::string& text, const PaperFontSpec& font, const PaperColor& colour, bool wraps,
                         QWidget* parent);

class MacGeneralCapsuleButton final : public QAbstractButton {
public:
    struct Style {
        PaperFontSpec font = paperBold(MacType::caption);
        PaperColor textColour = PaperInk::onBrown;
        // None: no capsule (a plain button).
        std::optional<PaperColor> fill = PaperInk::brown;
        double horizontalPadding = 14;
        double verticalPadding = 7;
    };

    MacGeneralCapsuleButton(std::string title, Style style, std::function<void()> action,
                            PaperEnvironment environment, QWidget* parent = nullptr);

    std::string title() const { return text().toStdString(); }
    const Style& style() const { return style_; }
    MacSquishPress& press() const { return *press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    MacSquishPress* press_;
};

// A non-interactive capsule with a short text ("NEW", "已稍后", "下载中…").
class MacGeneralTag final : public QWidget {
public:
    MacGeneralTag(std::string text, PaperFontSpec font, PaperColor textColour, PaperColor fill,
                  double horizontalPadding, double verticalPadding, QWidget* parent = nullptr);

    const std::string& text() const { return text_; }
    const PaperColor& fill() const { return fill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    PaperFontSpec font_;
    PaperColor textColour_;
    PaperColor fill_;
    double horizontalPadding_;
    double verticalPadding_;
};

}  // namespace nappaw
