#pragma once
// Builds the den's sections for one den window and wires them to its router and view state:
// the panorama strip (with the fish capsule, whose hover, card and wiggle it keeps itself)
// follows the preview line; the sidebar follows
// and sets the router's category and closes the lily panel; the category page hosts the
// shelves, feeds them from the world, the skins and the fish store, and applies what their
// taps ask of the den (the pet's line, the lily panel, an item's profile page). The app makes
// one kit; the den's section factory asks it for each region.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "den/MacDenCategory.hpp"
#include "den/sections/DenSections.hpp"
#include "den/sections/view/MacDenCategoryContent.hpp"
#include "den/sections/view/MacDenPanoramaStrip.hpp"
#include "den/shelves/MacShelfLocks.hpp"
#include "den/shelves/MacShelfTile.hpp"
#include "world/MacHapticCue.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QWidget;

namespace nappaw {

class Defaults;
class MacDenRouter;
class MacDenSidebarView;
class MacFestivalOverlayState;
struct MacDenViewState;

struct MacDenSectionsKitServices {
    RunLoop& loop;
    PlaygroundWorld& world;
    // The white-lily stage and dodge count: the app-group suite, or the standard suite when
    // it cannot be opened.
    Defaults& appGroupDefaults;
    SkinCatalog* skins = nullptr;
    NotificationCenter* notifications = nullptr;
    std::function<std::vector<std::shared_ptr<const CharacterSkin>>()> customSkins;
    std::function<std::string()> locationLabel;
    std::function<DenFishWallet()> fishWallet;
    std::function<std::vector<FishCatalogItem>()> fishCatalog;
    std::function<std::vector<FishEventProgress>()> fishEvents;
    std::function<bool()> hasUpdateBadge;
    std::vector<const Published<std::uint64_t>*> changeSources;
    PaperEnvironment environment;
    DenPanoramaPictures stripPictures;
    MacShelfPictureServices shelfPictures;
    // The shared festival overlay state; none: the kit keeps one of its own.
    MacFestivalOverlayState* festivalOverlay = nullptr;
    // The forced "ball flick" cue of the fish capsule.
    std::function<void()> playBallFlick;
    // The white-lily panel's cues, played forced; none: not felt.
    std::function<void(MacHapticCue)> playCue = {};
    // The today page over a den's view state; none: the today category shows its header alone.
    std::function<QWidget*(MacDenViewState& state, QWidget* parent)> makeTodayPage;
    // The fish account's items: furniture the catalog sells and the account does not own is
    // locked on the shelves (a tap opens its redeem strip). None: nothing is locked.
    std::function<bool(std::string_view itemID)> ownsItem = {};
};

class MacDenSectionsKit {
public:
    explicit MacDenSectionsKit(MacDenSectionsKitServices services);
    ~MacDenSectionsKit();
    MacDenSectionsKit(const MacDenSectionsKit&) = delete;
    MacDenSectionsKit& operator=(const MacDenSectionsKit&) = delete;

    MacDenPanoramaStrip* makePanoramaStrip(MacDenRouter& router, MacDenViewState& state, QWidget* parent);
    MacDenSidebarView* makeSidebar(MacDenRouter& router, MacDenViewState& state, QWidget* parent);
    MacDenCategoryContent* makeCategoryPage(MacDenRouter& router, MacDenViewState& state, MacDenCategory category,
                                            double artHeight, QWidget* parent);

    // What a shelf's tap asks of the den; fields left empty change nothing.
    static void apply(const MacShelfTapOutcome& outcome, MacDenRouter& router, MacDenViewState& state);

    const MacDenSectionsKitServices& services() const { return services_; }

private:
    std::unique_ptr<DenSections> makeSections() const;
    MacShelfLocks shelfLocks() const;
    QWidget* makeBody(DenSections& sections, MacDenRouter& router, MacDenViewState& state,
                      const MacDenCategoryContent::BodyRequest& request, QWidget* parent);

    MacDenSectionsKitServices services_;
    std::unique_ptr<MacFestivalOverlayState> ownOverlay_;
};

}  // namespace nappaw
