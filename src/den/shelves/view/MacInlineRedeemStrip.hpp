#pragma once
// The in-place redeem strip of one item, as the shelves show it: a row of the title ("<name>
// · 未解锁" with the fish pill) over the explanation line, and at its trailing end the
// redeem button; under the row the feedback line while there is one. Padded 16 on paper.
// Redraws whenever the wallet or the den's redeem state changes; shows nothing (and is empty)
// for an item the strip does not offer.
#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "den/shelves/MacInlineRedeem.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;

namespace nappaw {

class FishPriceView;
class MacSquishPress;

// The brown capsule "用 N 颗换" / "兑换中…", squashed when pressed, at 0.45 while disabled.
class MacInlineRedeemButton final : public QAbstractButton {
public:
    MacInlineRedeemButton(PaperEnvironment environment, QWidget* parent = nullptr);
    void setLabel(const std::string& label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MacSquishPress* press_;
};

class MacInlineRedeemStrip final : public QWidget {
public:
    static constexpr int kPaddingPt = 16;
    static constexpr int kColumnSpacingPt = 10;
    static constexpr int kRowSpacingPt = 12;
    static constexpr int kTextSpacingPt = 3;
    static constexpr int kTitleSpacingPt = 8;
    static constexpr int kActionSpacingPt = 8;

    MacInlineRedeemStrip(MacInlineRedeem::Services services, std::string itemID, PaperEnvironment environment,
                         QWidget* parent = nullptr);
    ~MacInlineRedeemStrip() override;

    const std::string& itemID() const { return itemID_; }
    // What is drawn now; none when the strip offers nothing for the item.
    const std::optional<MacInlineRedeemStripModel>& model() const { return model_; }
    // For tests and the end-to-end probes.
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* feedbackLabel() const { return feedback_; }
    FishPriceView* pricePill() const { return pill_; }
    MacInlineRedeemButton* redeemButton() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    MacInlineRedeem redeem_;
    const MacRedeemWallet& wallet_;
    MacDenViewState& state_;
    std::string itemID_;
    std::optional<MacInlineRedeemStripModel> model_;

    QWidget* row_ = nullptr;
    QLabel* title_ = nullptr;
    FishPriceView* pill_ = nullptr;
    QLabel* description_ = nullptr;
    MacInlineRedeemButton* button_ = nullptr;
    QLabel* feedback_ = nullptr;

    Subscription walletSub_;
    Subscription redeemingSub_;
    Subscription redeemingIDSub_;
    Subscription feedbackSub_;
};

}  // namespace nappaw
