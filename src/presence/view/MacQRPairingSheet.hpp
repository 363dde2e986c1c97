#pragma once
// The sheet that joins this computer to the account of the user's phone by QR code: top
// bar with the close button, title and explanation, the code on a white tile (dimmed, with
// a button to make a new one, once it has run out), the status line on its capsule, and at
// the bottom the way to pair with a code copied to the clipboard instead. It draws the
// flow's state; the flow starts when the sheet is shown and stops when it is hidden.
#include <functional>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "base/Published.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "presence/view/MacQRPairingFlow.hpp"

class QLabel;

namespace nappaw {

class MacInkButton;

class MacQRPairingSheet final : public QWidget {
public:
    static constexpr int kWidthPt = 400;
    static constexpr int kHeightPt = 470;
    static constexpr int kTileSidePt = 228;
    static constexpr int kCodeSidePt = 196;
    static constexpr double kExpiredCodeOpacity = 0.22;

    // onDismiss must close the sheet; onClipboardFallback starts the presenter's clipboard
    // pairing (called after onDismiss).
    MacQRPairingSheet(MacQRPairingFlow::Services services, std::function<void()> onClipboardFallback,
                      std::function<void()> onDismiss, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacQRPairingSheet() override;

    const MacQRPairingFlow& flow() const { return *flow_; }

    QAbstractButton& closeButton() const { return *close_; }
    QAbstractButton& clipboardButton() const { return *clipboard_; }
    // Shown over the tile while the code has run out.
    MacInkButton& regenerateButton() const { return *regenerate_; }
    QWidget& codeTile() const;
    QLabel& statusLabel() const;
    // The status capsule is mint.
    bool statusShowsPaired() const;
    // The current code's picture; none while there is none.
    const std::optional<QImage>& codeImage() const { return codeImage_; }

    QSize sizeHint() const override { return {kWidthPt, kHeightPt}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Tile;
    class Status;
    void linkChanged(const std::optional<std::string>& link);

    PaperEnvironment environment_;
    std::unique_ptr<MacQRPairingFlow> flow_;
    std::optional<QImage> codeImage_;
    QAbstractButton* close_ = nullptr;
    QAbstractButton* clipboard_ = nullptr;
    MacInkButton* regenerate_ = nullptr;
    Tile* tile_ = nullptr;
    Status* status_ = nullptr;
    Subscription linkSub_;
    Subscription statusSub_;
    Subscription pairedSub_;
    Subscription expiredSub_;
};

}  // namespace nappaw
