#pragma once
// The stretch window's colours, fonts and its two kinds of button: the ink button for a
// phase's main action and the plain text button beside it.
#include <string_view>

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

namespace nappaw::MacStretchStyle {

// sRGB, opaque.
inline QColor ink() { return {28, 23, 20}; }          // count, unit, line; the mat shadow at 0.14
inline QColor softInk() { return {92, 74, 58}; }      // the hint
inline QColor paper() { return {221, 205, 193}; }     // the window under the paper image
inline QColor cardMint() { return {168, 224, 192}; }  // the card while the goal flashes
inline QColor cardPink() { return {255, 201, 211}; }  // the card otherwise
inline constexpr double kMatShadowOpacity = 0.14;

// Text sizes in points, the desktop's defaults for these styles.
inline constexpr double kBodyPt = 13;
inline constexpr double kSubheadlinePt = 11;

QString text(std::string_view utf8);

// The Chinese face at a pixel size and weight; Black asks for the heaviest face installed.
QFont font(double pixelSize, QFont::Weight weight);

}  // namespace nappaw::MacStretchStyle

namespace nappaw {

// A phase's main action: a filled ink capsule with the title in paper colour. Takes no
// keyboard focus (the stretch view owns the keys).
class MacInkButton final : public QPushButton {
public:
    explicit MacInkButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A secondary action: the title alone, in ink (red when destructive).
class MacTextButton final : public QPushButton {
public:
    MacTextButton(const QString& title, bool destructive, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isDestructive() const { return destructive_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool destructive_;
};

}  // namespace nappaw
