#pragma once
// Builds the den's regions for the root view: the panorama strip (with the fish capsule),
// the sidebar, the page of a category, the settings page and an item's profile page. The
// app hands in the one that builds the real sections; MacDenBlankSections gives plain paper
// stand-ins (layout tests, and regions whose sections are not built yet).
#include <functional>
#include <string>

#include "den/MacDenCategory.hpp"

class QWidget;

namespace nappaw {

class MacDenRouter;
struct MacDenViewState;

// What a region may reach of the den: its router, its view state and its close action.
struct MacDenSectionContext {
    MacDenRouter& router;
    MacDenViewState& state;
    std::function<void()> closeDen;
};

class MacDenSectionFactory {
public:
    virtual ~MacDenSectionFactory() = default;
    virtual QWidget* makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) = 0;
    virtual QWidget* makeSidebar(const MacDenSectionContext& den, QWidget* parent) = 0;
    // The page of a category other than settings; artHeight is the shelves' picture height.
    virtual QWidget* makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category, double artHeight,
                                      QWidget* parent) = 0;
    // Scrolls itself.
    virtual QWidget* makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) = 0;
    // Fills the den; onBack brings the normal content back.
    virtual QWidget* makeProfilePage(const MacDenSectionContext& den, const std::string& itemID,
                                     std::function<void()> onBack, QWidget* parent) = 0;
};

class MacDenBlankSections final : public MacDenSectionFactory {
public:
    QWidget* makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeSidebar(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category, double artHeight,
                              QWidget* parent) override;
    QWidget* makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeProfilePage(const MacDenSectionContext& den, const std::string& itemID, std::function<void()> onBack,
                             QWidget* parent) override;
};

}  // namespace nappaw
