#pragma once
// The item profile page below its widgets: everything it shows is worked out from the fish
// wallet each time it is read (the item and its kind, the stage's picture and the pet's line,
// where the item works, which of the three states shows, the price block and the festival
// section), plus the little state the page keeps (a redeem running, the last redeem's
// feedback, whether 77 stands on the furniture) and the redeem flow. No Qt.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "fish/view/FishProfileSource.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

// What the page does outside the wallet. Each member may be missing (the effect is skipped;
// a missing check answers false).
struct FishProfileOperations {
    // Makes a skin the pet's skin at once.
    std::function<void(const std::string& skinID)> pickSkin;
    // Puts one furniture style into use on the desk.
    std::function<void(const std::string& styleID)> useFurniture;
    // Whether a skin's clips can walk on this computer.
    std::function<bool(const std::string& skinID)> skinSupportsWalking;
    // Whether the bundle has a picture of that asset name.
    std::function<bool(const std::string& assetName)> hasImage;
    // A usage event: name, properties, send at once.
    std::function<void(std::string_view name, std::map<std::string, std::string> props, bool flushNow)> track;
};

// What the stage shows under the pet's line.
enum class FishProfilePicture {
    character,       // the animated companion
    propWithLoaf,    // a mat or blanket with the cat lying on it
    propWithSit,     // other furniture with the cat sitting beside it
    propAlone,       // the furniture alone
    symbol,          // the kind's symbol
};

// Which of the three states the page shows below the title.
enum class FishProfileState { comingSoon, owned, priceBlock };

struct FishFestivalSectionText {
    std::string header;
    std::string title;
    std::string status;
    std::optional<std::string> dateRange;
    std::optional<std::string> reward;
    std::string activeDayNote;
    std::optional<std::string> ownedNote;
    friend bool operator==(const FishFestivalSectionText&, const FishFestivalSectionText&) = default;
};

// The section's texts for one reward event.
FishFestivalSectionText fishFestivalSectionText(const FishEventProgress& event);
// Days of saving still needed at 8 fish a day (at least 1).
std::int64_t fishDaysToSave(std::int64_t price, std::int64_t balance);
// The feedback line of a spend outcome that is not a success; none for a success.
std::optional<std::string> fishRedeemFeedback(const FishSpendOutcome& outcome);

class FishProfileModel {
public:
    static constexpr double kWideWidthPt = 660;
    static constexpr double kColumnMaxWidthPt = 920;
    static constexpr double kWideStageHeightPt = 390;
    static constexpr double kNarrowStageHeightPt = 250;
    static constexpr double kStageWidthShare = 0.41;
    static constexpr double kStageMinWidthPt = 270;
    static constexpr double kStageMaxWidthPt = 350;

    FishProfileModel(std::string itemID, FishProfileSource& fish, FishProfileOperations operations);
    ~FishProfileModel();
    FishProfileModel(const FishProfileModel&) = delete;
    FishProfileModel& operator=(const FishProfileModel&) = delete;

    // Bumped whenever what the page shows may have changed (the wallet, the owned items, the
    // page's own state): the page redraws from the getters below.
    const Published<std::uint64_t>& revision() const { return revision_; }

    // The page came on screen: start the wallet and settle it.
    void appeared();

    const std::string& itemID() const { return itemID_; }
    FishCatalogItem item() const;
    std::optional<std::string> macSkinID() const;
    std::optional<std::string> furnitureID() const;
    bool isCompanion() const;
    bool isMacItem() const;
    bool isOwned() const;
    bool isComingSoon() const;
    std::optional<std::string> propImage() const;
    // The item's name, else its display name.
    std::string name() const;

    // Layout by page width.
    static bool isWide(double widthPt) { return widthPt >= kWideWidthPt; }
    static double stageWidth(double pageWidthPt);
    static double stageHeight(double pageWidthPt);

    // The stage.
    std::string stageLine() const;
    bool showsStageToggle() const;
    std::string stageToggleTitle() const;
    bool show77OnProp() const { return show77OnProp_; }
    void toggleStage();
    FishProfilePicture picture() const;
    // The kind's symbol, for the symbol picture.
    std::string pictureSymbol() const;
    // Size of the animated companion for a stage height.
    static double characterSize(double stageHeightPt);

    // The title block.
    std::string worksOnText() const;

    // The state section.
    FishProfileState state() const;
    std::optional<std::int64_t> comingSoonPrice() const;
    std::string comingSoonText() const;
    bool showsPausedNotice() const;
    bool showsNotOpenNotice() const;
    std::string ownedText() const;
    // The owned card's button title; none when it has none.
    std::optional<std::string> ownedActionTitle() const;
    // The owned card's button: switches the companion or places the furniture, then closes.
    void useOwned(const std::function<void()>& onClose);

    // The price block.
    std::string balanceText() const;
    std::string denominatorText() const;
    std::string redeemHint() const;
    std::int64_t daysToSave() const;
    bool showsRedeemButton() const;
    std::string redeemButtonTitle() const;
    bool isRedeeming() const { return isRedeeming_; }
    void redeem();
    const std::optional<std::string>& feedbackMessage() const { return feedback_; }

    // The festival section, when an event rewards the item (in the price block's state only).
    std::optional<FishFestivalSectionText> festivalSection() const;

private:
    void changed();
    void finishRedeem(const FishSpendOutcome& outcome);

    std::string itemID_;
    FishProfileSource& fish_;
    FishProfileOperations operations_;
    Published<std::uint64_t> revision_{0};
    bool show77OnProp_ = true;
    bool isRedeeming_ = false;
    std::optional<std::string> feedback_;
    std::shared_ptr<FishProfileModel*> self_;  // answers arriving after the page are dropped
    Subscription fishChanges_;
};

}  // namespace nappaw
