#pragma once
// The tray popover's content: a cream paper panel 328 points wide with the peek window, the
// tiles (or one opened card), the status line, quick actions, update strip, den entry and
// bottom bar. Drawn with QPainter; the controls are child buttons, so the accessibility
// tree names them. It reads everything from MacTrayPopover and repaints on its revision.
#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/Published.hpp"
#include "menubar/popover/MacPopoverVisibilityObserver.hpp"
#include "menubar/popover/MacTrayPopover.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class SkinCatalog;
class TrayButton;
class TrayFishTip;

// Where each part of the popover sits for one layout (logical pixels = points).
struct TrayPopoverLayout {
    double height = 0;
    QRectF peek;
    // Each tile's coloured background: the full tile, its pill, or the opened card.
    std::array<QRectF, 3> tileFrames{};
    std::optional<TrayTile> open;
    QRectF statusLine;
    QRectF quickGrid;
    QRectF strip;
    QRectF denButton;
    QRectF denLink;
    QRectF bottomBar;
    // The sections shown, top to bottom, with their frames.
    std::vector<std::pair<TraySection, QRectF>> sections;
};

class MacTrayPopoverView : public QWidget {
public:
    // catalog: draws the pet in its skin; none draws a plain silhouette (tests without art).
    // environment: the paper kit's (press feedback, bundle for symbols); its run loop and
    // reduce-motion setting default to the popover's.
    MacTrayPopoverView(MacTrayPopover& popover, const SkinCatalog* catalog, PaperEnvironment environment = {},
                       QWidget* parent = nullptr);
    ~MacTrayPopoverView() override;

    // The peek window's paper picture; a null image leaves the paper shade alone.
    void setPaperBackground(const QImage& image);

    // The layout of the current state (the target of a running morph).
    TrayPopoverLayout currentLayout() const;
    TrayPopoverLayout layoutFor(std::optional<TrayTile> open) const;
    // The controls shown now, by accessible name (tests and the accessibility tree).
    QAbstractButton* buttonNamed(const QString& name) const;
    // The fish pill's tip: its state, and the card while it shows (else null).
    TrayFishTip& fishTip() const { return *fishTip_; }
    QWidget* fishTipCard() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    void placeButtons(const TrayPopoverLayout& layout);
    void paintPeek(QPainter& painter, const QRectF& peek) const;
    void paintTiles(QPainter& painter, const TrayPopoverLayout& layout) const;
    void paintCard(QPainter& painter, const QRectF& card, TrayTile tile) const;
    void paintStatusLine(QPainter& painter, const QRectF& row) const;
    QRectF fishPillFrame(const QRectF& statusLine) const;
    void placeFishTip(const TrayPopoverLayout& layout);
    void paintStrip(QPainter& painter, const QRectF& strip) const;
    TrayButton* makeButton(int kind);

    MacTrayPopover& popover_;
    const SkinCatalog* catalog_;
    PaperEnvironment environment_;
    QImage paperBackground_;
    Subscription revisionSubscription_;
    Subscription frameSubscription_;
    std::shared_ptr<PopoverWindow> windowBridge_;
    std::unique_ptr<MacPopoverVisibilityObserver> observer_;

    std::array<TrayButton*, 3> tileButtons_{};
    std::array<TrayButton*, 4> quickButtons_{};
    TrayButton* collapseButton_ = nullptr;
    TrayButton* stoodUpButton_ = nullptr;
    TrayButton* pauseLink_ = nullptr;
    std::array<TrayButton*, 5> chipButtons_{};
    TrayButton* minusButton_ = nullptr;
    TrayButton* plusButton_ = nullptr;
    TrayButton* confirmButton_ = nullptr;
    TrayButton* stretchButton_ = nullptr;
    TrayButton* stripPill_ = nullptr;
    TrayButton* stripDismiss_ = nullptr;
    TrayButton* denButton_ = nullptr;
    TrayButton* denLink_ = nullptr;
    TrayButton* showHideButton_ = nullptr;
    TrayButton* passThroughButton_ = nullptr;
    TrayButton* quitButton_ = nullptr;
    TrayButton* fishPill_ = nullptr;
    QWidget* fishCard_ = nullptr;
    std::unique_ptr<TrayFishTip> fishTip_;
    Subscription fishTipSubscription_;
};

}  // namespace nappaw
