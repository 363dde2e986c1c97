#pragma once
// The in-place redeem strip of the den's shelves: when the router names an item the user has
// not redeemed yet, the shelves show a strip for it (name, price, a one-line explanation, a
// button that spends fish on it there and then, and a feedback line). A redeem that goes
// through closes the strip and puts the item to use: a companion whose clips are complete
// becomes the pet's look, furniture goes on the desktop, and the pet says a line.
//
// The strip owns no data: it reads the fish wallet, the router and the den's view state and
// hands every change to them, the world and the skin catalog. Main actor only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class MacDenRouter;
class PlaygroundWorld;
struct MacDenViewState;

// What the strip uses of the fish wallet. The app hands in the fish store through an adapter
// (the wallet lives above the den's shelves).
class MacRedeemWallet {
public:
    virtual ~MacRedeemWallet() = default;
    // A refund is being settled: nothing can be spent.
    virtual bool isPaused() const = 0;
    virtual bool isOffline() const = 0;
    // The spendable balance shown to the user.
    virtual std::int64_t displayBalance() const = 0;
    // The catalog's entry for the id; none for an id the catalog does not know.
    virtual std::optional<FishCatalogItem> catalogItem(std::string_view itemID) const = 0;
    virtual bool owns(std::string_view itemID) const = 0;
    // Spends fish on the item at its price; `done` runs once on the main run loop (possibly
    // before spend returns).
    virtual void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) = 0;
    // `changed` runs after any of the values above changed.
    [[nodiscard]] virtual Subscription observe(std::function<void()> changed) const = 0;
};

// The strip as it is drawn at one moment.
struct MacInlineRedeemStripModel {
    FishCatalogItem item;
    // "<name> · 未解锁".
    std::string title;
    // The fish pill: the price, when it is at least 1.
    std::optional<std::int64_t> priceAmount;
    std::string description;
    // The redeem button: only for an available item priced above 0.
    bool showsButton = false;
    std::string buttonLabel;
    bool buttonEnabled = false;
    double buttonOpacity = 1;
    // The line under the strip's row.
    std::optional<std::string> feedback;

    friend bool operator==(const MacInlineRedeemStripModel&, const MacInlineRedeemStripModel&) = default;
};

inline constexpr double kInlineRedeemDisabledOpacity = 0.45;

// The strip's pieces, each a pure function of what it is shown.
std::string inlineRedeemTitle(std::string_view name);
std::string inlineRedeemDescription(bool fishPaused, const FishCatalogItem& item);
std::string inlineRedeemButtonLabel(bool isRedeemingThis, const FishCatalogItem& item);
bool inlineRedeemShowsButton(const FishCatalogItem& item);
bool inlineRedeemCanRedeem(const FishCatalogItem& item, bool fishPaused, bool fishOffline, std::int64_t balance);
// The feedback line of a spend's outcome (none for a redeem that went through). shownPrice is
// the price the user agreed to; balanceAfter the wallet's balance read after the answer.
std::optional<std::string> inlineRedeemFeedback(const FishSpendOutcome& outcome, std::int64_t shownPrice,
                                                 std::int64_t balanceAfter);

// "char.zodu" → "builtin.zodu", "char.11" → "builtin.11"; none for any other id.
std::optional<std::string> inlineRedeemCompanionSkin(std::string_view itemID);

class MacInlineRedeem {
public:
    struct Services {
        MacRedeemWallet& fish;
        MacDenRouter& router;
        MacDenViewState& state;
        PlaygroundWorld& world;
        // The skin catalog's pick.
        std::function<void(std::string_view skinID)> pickSkin;
        // The presence store's check that a skin's clips can walk.
        std::function<bool(std::string_view skinID)> skinSupportsWalking;
    };

    explicit MacInlineRedeem(Services services) : services_(std::move(services)) {}

    // The strip for the item, or none when it shows nothing: an id the catalog does not know,
    // an item already owned, a companion other than Zodu and 11, and those two while their
    // clips cannot walk here.
    std::optional<MacInlineRedeemStripModel> strip(std::string_view itemID) const;

    // The button: spends fish on the item exactly as it was shown. Returns at once; a tap
    // while any strip redeem runs does nothing.
    void redeemInline(const FishCatalogItem& item);

private:
    // The answer; dropped when the den's view is gone.
    static void finishRedeem(const Services& services, const FishCatalogItem& item, const FishSpendOutcome& outcome);
    // The success follow-up: put the item to use and say so.
    static void announceInlineRedeem(const Services& services, std::string_view itemID);

    Services services_;
};

}  // namespace nappaw
