#pragma once
// The QR pairing sheet until the presence transport comes: its top bar with the close
// button, its title and explanation, an empty code tile with the waiting line, and the
// "from the clipboard" action. No code is made and nothing is polled yet.
#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacDevicesPresence;

class MacQRPairingSheet final : public QWidget {
public:
    static constexpr int kWidthPt = 400;
    static constexpr int kHeightPt = 470;

    // onDismiss must close the sheet; onClipboardFallback starts the presenter's clipboard
    // pairing (called after onDismiss). The presence store outlives the sheet.
    MacQRPairingSheet(const MacDevicesPresence& presence, std::function<void()> onClipboardFallback,
                      std::function<void()> onDismiss, PaperEnvironment environment, QWidget* parent = nullptr);

    // Plain text buttons, named by their titles.
    QAbstractButton& closeButton() const { return *close_; }
    QAbstractButton& clipboardButton() const { return *clipboard_; }

    QSize sizeHint() const override { return {kWidthPt, kHeightPt}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void close();
    void pairFromClipboard();

    std::function<void()> onClipboardFallback_;
    std::function<void()> onDismiss_;
    PaperEnvironment environment_;
    QAbstractButton* close_ = nullptr;
    QAbstractButton* clipboard_ = nullptr;
};

}  // namespace nappaw
