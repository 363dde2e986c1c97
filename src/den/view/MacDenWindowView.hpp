#pragma once
// The den window's content: the panorama strip on top, the sidebar and the category's page
// below, sized from the window on every layout pass; an item's profile page covers all of it
// while the router names one. Paper to every edge, light colours whatever the desktop's
// scheme. Owns the view state of its window.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "den/MacDenLayout.hpp"
#include "den/MacDenViewState.hpp"
#include "den/view/MacDenSectionFactory.hpp"

class QScrollArea;

namespace nappaw {

class MacDenRouter;
class MacDenSectionFactory;

class MacDenWindowView final : public QWidget {
public:
    struct Services {
        MacDenRouter& router;
        MacDenSectionFactory& sections;
        // Each time the den comes on screen: the fish store's start (its work runs once per
        // process) and its sync.
        std::function<void()> onAppear;
        std::function<void()> onClose;
        // The in-place redeem strip of an item (the shelves' panel under the shelf); none:
        // the den shows no strip.
        std::function<QWidget*(const MacDenSectionContext& den, const std::string& itemID, QWidget* parent)>
            makeInlineRedeemStrip{};
    };

    MacDenWindowView(Services services, const MacDenViewState::Inputs& stateInputs, QWidget* parent = nullptr);
    ~MacDenWindowView() override;

    MacDenViewState& state() { return state_; }
    const MacDenLayout& layoutMeasures() const { return layout_; }

    // The regions as placed now (for tests and the end-to-end probes); null when hidden.
    QWidget* panoramaStrip() const;
    QWidget* sidebarArea() const;
    QWidget* hairline() const { return hairline_; }
    // The scroll view of a category page, or the settings page.
    QWidget* contentArea() const;
    QWidget* profilePage() const { return profile_; }
    // The redeem strip shown under a shelf now; null when none is shown.
    QWidget* inlineRedeemStripArea() const {
        return inlineStrip_ && inlineStrip_->isVisible() ? inlineStrip_ : nullptr;
    }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutRegions();
    void rebuildContent();
    void rebuildProfile();
    // Builds the strip for the router's locked item (none for no item).
    void inlineRedeemStrip(const std::optional<std::string>& itemID);

    Services services_;
    MacDenViewState state_;
    MacDenLayout layout_;
    std::function<void()> closeDen_;

    QWidget* strip_ = nullptr;
    QScrollArea* sidebar_ = nullptr;
    QWidget* hairline_ = nullptr;
    QScrollArea* categoryScroll_ = nullptr;
    QWidget* settings_ = nullptr;
    QWidget* profile_ = nullptr;
    QWidget* inlineStrip_ = nullptr;
    std::optional<MacDenCategory> builtCategory_;
    double builtArtHeight_ = 0;

    Subscription categorySub_;
    Subscription profileSub_;
    Subscription inlineLockedSub_;
};

}  // namespace nappaw
