#pragma once
// One choice of the Dock icon row: a 26-point preview of the tile the style would give,
// clipped to a rounded square, beside the style's name; brown with cream text when chosen,
// paper with ink text otherwise. Without a preview it shows the paw-print tile (brown in
// a dark appearance, taupe in a light one). Reports itself checked when chosen.
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QImage>

#include "menubar/icon/MacDockIconStyle.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishPress;

class MacDockIconChip final : public QAbstractButton {
public:
    static constexpr int kPreviewSide = 26;
    static constexpr double kPreviewRadius = 7;
    static constexpr double kCornerRadius = 12;
    static constexpr int kPadLeading = 5;
    static constexpr int kPadTrailing = 10;
    static constexpr int kPadVertical = 4;
    static constexpr int kSpacing = 6;

    MacDockIconChip(MacDockIconStyle style, std::function<void()> action, PaperEnvironment environment,
                    QWidget* parent = nullptr);

    MacDockIconStyle style() const { return style_; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    // A null image shows the paw-print tile for the appearance.
    void setPreview(QImage preview, bool isDark);
    bool showsFallbackTile() const { return preview_.isNull(); }
    QColor fillColour() const;
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicks choose; the checked state follows the manager, not the click.
    void nextCheckState() override {}

private:
    MacDockIconStyle style_;
    PaperEnvironment environment_;
    QImage preview_;
    bool isDark_ = false;
    MacSquishPress* press_;
};

}  // namespace nappaw
