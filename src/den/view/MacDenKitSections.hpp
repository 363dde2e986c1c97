#pragma once
// The den's real regions: the strip, the sidebar and the category pages from the sections
// kit, the item profile page of the fish store. The settings page is still a plain page.
#include "den/view/MacDenSectionFactory.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacDenSectionsKit;
class MacFishStore;

class MacDenKitSections final : public MacDenSectionFactory {
public:
    struct Services {
        MacDenSectionsKit& kit;
        MacFishStore& fish;
        PaperEnvironment environment;
    };

    explicit MacDenKitSections(Services services) : services_(services) {}

    QWidget* makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeSidebar(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category, double artHeight,
                              QWidget* parent) override;
    QWidget* makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeProfilePage(const MacDenSectionContext& den, const std::string& itemID, std::function<void()> onBack,
                             QWidget* parent) override;

private:
    Services services_;
    MacDenBlankSections blank_;
};

}  // namespace nappaw
