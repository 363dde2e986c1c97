#pragma once
// The kit's three buttons, each pressed in the squash style with the alignment feedback:
// - MacInkButton: a brown capsule filling the width it is given, cream label (an optional
//   symbol, then the title in at most two lines, shrunk to 80 % before it is cut), at least
//   48 high;
// - MacTextButton: the underlined title alone (ink, or red when destructive), at most two
//   lines shrunk to 85 %, at least 44 high, at the leading edge;
// - MacRoundButton: a 44-point brown disc with a cream symbol, spoken by its label.
// Each calls its action once per completed click (press, release inside).
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>

#include "paper/view/PaperEnvironment.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

class MacSquishPress;

class MacInkButton final : public QAbstractButton {
public:
    MacInkButton(std::string title, std::optional<std::string> systemImage, std::function<void()> action,
                 PaperEnvironment environment, QWidget* parent = nullptr);

    // The title is the button's text: setText works as well.
    std::string title() const { return text().toStdString(); }
    void setTitle(const std::string& title);
    const std::optional<std::string>& systemImage() const { return systemImage_; }
    void setSystemImage(std::optional<std::string> systemImage);
    MacSquishPress& press() const { return *press_; }

    // The title as it is laid out at the current width.
    PaperFittedText fittedTitle() const { return fit(width()); }
    // Where the symbol is drawn (empty without one) and where the title's lines are.
    QRectF symbolRect() const;
    QRectF titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PaperFittedText fit(double width) const;
    double symbolSide() const;
    double textWidthFor(double width) const;

    std::optional<std::string> systemImage_;
    PaperEnvironment environment_;
    MacSquishPress* press_;
};

class MacTextButton final : public QAbstractButton {
public:
    MacTextButton(std::string title, bool isDestructive, std::function<void()> action, PaperEnvironment environment,
                  QWidget* parent = nullptr);

    // The title is the button's text: setText works as well.
    std::string title() const { return text().toStdString(); }
    void setTitle(const std::string& title);
    bool isDestructive() const { return isDestructive_; }
    void setDestructive(bool destructive);
    QColor textColour() const;
    PaperFittedText fittedTitle() const { return fit(width()); }
    MacSquishPress& press() const { return *press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PaperFittedText fit(double width) const;

    bool isDestructive_;
    PaperEnvironment environment_;
    MacSquishPress* press_;
};

class MacRoundButton final : public QAbstractButton {
public:
    MacRoundButton(std::string systemImage, std::string label, std::function<void()> action,
                   PaperEnvironment environment, QWidget* parent = nullptr);

    const std::string& systemImage() const { return systemImage_; }
    const std::string& label() const { return label_; }
    MacSquishPress& press() const { return *press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::string systemImage_;
    std::string label_;
    PaperEnvironment environment_;
    MacSquishPress* press_;
};

}  // namespace nappaw
