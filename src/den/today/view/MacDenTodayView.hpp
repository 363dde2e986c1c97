#pragma once
// The den's today page: the day's three cards (stretch, water, stand) side by side, or one
// of them opened into a focus card under a strip of the other two as chips, and the bottom
// line with the next reminder and the day's fish. A change of focus moves each card from
// its old place and size to its new one on the squish spring (at once under reduce motion).
// The page model (DenTodayPage) is made and owned here; every change goes through it.
#include <array>
#include <memory>
#include <vector>

#include <QRectF>
#include <QWidget>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/today/DenTodayPage.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;

namespace nappaw {

class MacDenTodayView final : public QWidget {
public:
    static constexpr double kSpacing = 12;          // between the card area's members and the bottom line
    static constexpr double kSummarySpacing = 12;   // between the summary cards
    static constexpr double kStripSpacing = 10;     // between the chips
    static constexpr double kSummaryMinHeight = 96;
    static constexpr double kFocusInset = 20;
    static constexpr double kSummaryRadius = 22;
    static constexpr double kChipRadius = 14;
    static constexpr double kFocusRadius = 36;
    static constexpr double kMorphFrameSeconds = 1.0 / 60;

    enum class CardMode : std::uint8_t { summary, chip, focus };

    // The page model is built from `services`; all of them outlive the view.
    MacDenTodayView(DenTodayPage::Services services, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenTodayView() override;

    DenTodayPage& page() const { return *page_; }

    // What a person sees, for tests: each kind's card frame (in this view's coordinates),
    // its mode and colour, whether cards are still moving, the bottom line.
    QRectF cardRect(TodayFocus kind) const;
    CardMode cardMode(TodayFocus kind) const;
    QColor cardColour(TodayFocus kind) const;
    bool isMorphing() const { return morphTimer_.active(); }
    QString bottomLineText() const;
    QString earnHintText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class KindCard;
    struct Layout {
        std::array<QRectF, 3> cards;
        double cardsHeight = 0;
    };

    Layout layoutFor(double width, std::optional<TodayFocus> focus) const;
    double bottomHeight(double width) const;
    void refresh();
    void placeCards(bool animated);
    void morphTick();
    void placeBottom();
    KindCard& card(TodayFocus kind) const;

    PaperEnvironment environment_;
    std::unique_ptr<DenTodayPage> page_;
    std::array<KindCard*, 3> cards_{};
    QLabel* bottomLine_ = nullptr;
    QLabel* earnHint_ = nullptr;
    std::optional<TodayFocus> shownFocus_;
    bool placedOnce_ = false;
    // The morph: every card from its frame when the focus changed to its new one.
    std::array<QRectF, 3> morphFrom_{};
    std::array<QRectF, 3> morphTo_{};
    PaperSpringValue morph_;
    TimerHandle morphTimer_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
