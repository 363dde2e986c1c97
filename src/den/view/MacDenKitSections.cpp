#include "den/view/MacDenKitSections.hpp"

#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "den/shelves/view/interim/MacFishProfileView.hpp"

namespace nappaw {

QWidget* MacDenKitSections::makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) {
    return services_.kit.makePanoramaStrip(den.router, den.state, parent);
}

QWidget* MacDenKitSections::makeSidebar(const MacDenSectionContext& den, QWidget* parent) {
    return services_.kit.makeSidebar(den.router, den.state, parent);
}

QWidget* MacDenKitSections::makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category,
                                             double artHeight, QWidget* parent) {
    return services_.kit.makeCategoryPage(den.router, den.state, category, artHeight, parent);
}

QWidget* MacDenKitSections::makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) {
    return blank_.makeSettingsPage(den, parent);
}

QWidget* MacDenKitSections::makeProfilePage(const MacDenSectionContext& den, const std::string& itemID,
                                            std::function<void()> onBack, QWidget* parent) {
    return new MacFishProfileView(itemID, std::move(onBack), den.closeDen, services_.fish, services_.environment,
                                  parent);
}

}  // namespace nappaw
