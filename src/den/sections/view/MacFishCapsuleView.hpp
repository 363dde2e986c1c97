#pragma once
// The fish balance capsule: the fish icon (wiggling when touched), the balance and today's
// fish against the cap, and a question mark, on an amber capsule that grows a little under
// the pointer. Hovering or pressing opens the how-to-earn card in a popup under it; the
// card closes on a press, or a moment after the pointer leaves the capsule or the card.
// Pointer moves are followed while the popup holds the pointer, so moving from the capsule
// into the card, or back, works as it reads.
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QWidget>

#include "base/Published.hpp"
#include "den/sections/DenFishCapsule.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class DenSections;
class FishHowToEarnCard;
class ResourceFolder;
class MacSquishPress;

class MacFishCapsuleView;

// The popup window that holds the card.
class MacFishHowToEarnPopup final : public QWidget {
public:
    // `bundle`: the pictures of the card's row symbols (none: their drawn stand-ins).
    MacFishHowToEarnPopup(MacFishCapsuleView& capsule, DenFishCapsule& model, const ResourceFolder* bundle = nullptr);
    FishHowToEarnCard& card() const { return *card_; }
    // Where the pointer is now, in global coordinates: updates the capsule's and the card's
    // hover state as the enter and leave events would.
    void pointerAt(QPoint globalPos);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MacFishCapsuleView& capsule_;
    DenFishCapsule& model_;
    FishHowToEarnCard* card_;
    bool insideCard_ = false;
};

class MacFishCapsuleView final : public QAbstractButton {
public:
    static constexpr double kInsetXPt = 12;
    static constexpr double kInsetYPt = 6;
    static constexpr double kSpacingPt = 6;
    static constexpr double kGlyphWidthPt = 15;
    static constexpr double kGlyphHeightPt = 11;
    static constexpr double kTextMinScale = 0.85;

    // playBallFlick: the forced "ball flick" haptic cue (empty: nothing felt).
    MacFishCapsuleView(DenSections& sections, PaperEnvironment environment, std::function<void()> playBallFlick,
                       QWidget* parent = nullptr);
    ~MacFishCapsuleView() override;

    DenFishCapsule& model() { return model_; }
    const DenFishCapsule& model() const { return model_; }
    QString balanceText() const;
    // The open card's popup, or null while it is closed.
    MacFishHowToEarnPopup* popup() const { return popupOpen_ ? popup_.get() : nullptr; }
    // Whether a global point lies on the capsule.
    bool containsGlobal(QPoint globalPos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncPopup();

    DenSections& sections_;
    PaperEnvironment environment_;
    DenFishCapsule model_;
    MacSquishPress* press_;
    std::unique_ptr<MacFishHowToEarnPopup> popup_;
    bool popupOpen_ = false;
    Subscription revisionWatch_;
    Subscription modelWatch_;
    Subscription frameWatch_;
};

}  // namespace nappaw
