#pragma once
// The item profile page: one catalog item on a paper stage with the line 77 says about it,
// its name and where it works, then exactly one of: the coming-soon note, the owned card
// with its put-to-use button, or the price block with the redeem button and the festival
// section; the last redeem's feedback comes last. Wide (660 points and more) the stage sits
// left of the information, narrow above it. Everything shown comes from the fish wallet
// through FishProfileModel and is redrawn whenever the wallet or the owned items change.
// Outside texts (item names, event titles) are shown as plain text.
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "fish/view/FishProfileModel.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace nappaw {

class AnimatedCharacterView;
class FishPriceView;
class MacHeroNumber;
class MacInkButton;
class MacRoundButton;
class MacSquishPress;
class NotificationCenter;
class SkinCatalog;

// What the page is made from besides the wallet. The skins and notifications are for the
// animated companion (without them the stage leaves it out); `picture` gives the bundle's
// still of an asset name (a null pixmap when missing).
struct MacFishProfileServices {
    FishProfileSource& fish;
    FishProfileOperations operations;
    const SkinCatalog* skins = nullptr;
    NotificationCenter* notifications = nullptr;
    std::function<QPixmap(std::string_view assetName)> picture;
};

// The back button: the chevron and "全部伙伴与家具", squashed when pressed.
class MacProfileBackButton final : public QAbstractButton {
public:
    MacProfileBackButton(std::function<void()> action, PaperEnvironment environment, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaperEnvironment environment_;
    MacSquishPress* press_;
};

// The stage toggle: the eye and "单看道具" or "看 77 试玩" on a bark-brown capsule.
class MacProfileStageToggle final : public QAbstractButton {
public:
    MacProfileStageToggle(std::function<void()> action, PaperEnvironment environment, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaperEnvironment environment_;
    MacSquishPress* press_;
};

// The paper stage: backdrop, the pet's line with the toggle, and the picture at the bottom.
class MacProfileStage final : public QWidget {
public:
    MacProfileStage(FishProfileModel& model, const MacFishProfileServices& services, PaperEnvironment environment,
                    QWidget* parent = nullptr);

    void refresh();
    // The toggle's change: the new picture fades in on the shared spring (at once under
    // reduce motion).
    void toggled();
    // The picture's opacity now (1 at rest).
    double pictureOpacity() const;
    QLabel& line() const { return *line_; }
    MacProfileStageToggle& toggle() const { return *toggle_; }
    // The animated companion; null unless the picture is one.
    AnimatedCharacterView* character() const { return character_; }
    // Where the furniture and the cat are drawn now (empty when not drawn).
    QRectF propRect() const;
    QRectF catRect() const;
    QRectF symbolRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QRectF prop, cat, symbol;
        bool catOnTop = false;
    };
    Placement place() const;
    void layoutChildren();

    FishProfileModel& model_;
    const MacFishProfileServices& services_;
    PaperEnvironment environment_;
    QPixmap texture_;
    QLabel* line_;
    MacProfileStageToggle* toggle_;
    AnimatedCharacterView* character_ = nullptr;
    PaperSpringValue fade_{PaperInk::squishSpring, 1};
    TimerHandle frames_;
};

class MacFishProfileView final : public QWidget {
public:
    MacFishProfileView(std::string itemID, std::function<void()> onBack, std::function<void()> onClose,
                       MacFishProfileServices services, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacFishProfileView() override;

    const std::string& itemID() const { return model_->itemID(); }
    FishProfileModel& model() const { return *model_; }
    bool isWide() const;

    // Null when the page has no back action.
    MacProfileBackButton* backButton() const { return back_; }
    MacRoundButton& closeButton() const { return *close_; }
    FishPriceView& balancePill() const { return *balance_; }
    MacProfileStage& stage() const { return *stage_; }
    QWidget& infoColumn() const { return *info_; }
    QLabel& whereItWorks() const { return *worksOn_; }
    QLabel& nameLabel() const { return *name_; }
    QLabel& feedbackLabel() const { return *feedback_; }
    // The current state section's parts (null when not shown).
    MacInkButton* redeemButton() const { return redeemButton_; }
    MacInkButton* ownedButton() const { return ownedButton_; }
    MacHeroNumber* heroNumber() const { return hero_; }
    FishPriceView* sectionPill() const { return sectionPill_; }
    // Every text the state section shows now, top to bottom.
    QStringList sectionTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildSection();
    // The section's button the pointer or the keyboard holds down, if any.
    MacInkButton* heldButton() const;
    void arrange();

    std::function<void()> onClose_;
    MacFishProfileServices services_;
    PaperEnvironment environment_;
    std::unique_ptr<FishProfileModel> model_;
    QScrollArea* scroll_;
    QWidget* column_;
    MacProfileBackButton* back_ = nullptr;
    FishPriceView* balance_;
    MacRoundButton* close_;
    QBoxLayout* content_;
    MacProfileStage* stage_;
    QWidget* info_;
    QLabel* worksOn_;
    QLabel* name_;
    QWidget* section_ = nullptr;
    QVBoxLayout* infoLayout_;
    QLabel* feedback_;
    MacInkButton* redeemButton_ = nullptr;
    MacInkButton* ownedButton_ = nullptr;
    // A change came while a button of the section was held: the section is rebuilt once it
    // is let go, so the press and its release reach the same button.
    bool sectionStale_ = false;
    MacHeroNumber* hero_ = nullptr;
    FishPriceView* sectionPill_ = nullptr;
    bool appeared_ = false;
    Subscription revision_;
};

}  // namespace nappaw
