/*
 * Shows the unlock strip for a locked item, pays for the item with fish and, once it is owned,
 * brings it onto the desktop. strip only reads the wallet and the den's state. redeemInline marks
 * a redeem as running and starts the spend; the answer arrives in finishRedeem, which closes the
 * strip or sets feedback and then clears the marks. The running flag is shared by all strips, so
 * one redeem runs at a time, and the router's inlineLockedItemID tells whether the answer still
 * belongs to the strip on screen.
 */
#include "den/shelves/MacInlineRedeem.hpp"

#include <algorithm>
#include <memory>

#include "base/Text.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "props/MacPropCatalog.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kInlineRedeemFurniturePrefix = "furn.mac.";

std::string inlineRedeemPausedLine() {
    return localized("有一笔退款，暂时不能用小鱼干换东西。", "原地解锁条：小鱼干暂停");
}

std::string inlineRedeemPlacedLine() { return localized("换好了，已经摆到桌面上。", "主窗口台词：兑换家具成功后"); }

std::string inlineRedeemAccessoryLimitLine() {
    return localized("摆件只能放两个，先收掉一个再搬新的。", "主窗口台词：摆件满两个时");
}

bool inlineRedeemIsCompanion(const FishCatalogItem& item) {
    return item.kind == "character" || item.id.starts_with("char.");
}

// A template because the catalog's lists have different entry types that share a `style`.
template <class Styles>
bool inlineRedeemLists(const Styles& styles, std::string_view propID) {
    return std::ranges::any_of(styles, [propID](const auto& entry) { return entry.style.id == propID; });
}

// `none` means the catalog has no such prop; announceInlineRedeem then leaves the desktop and the
// line alone.
enum class InlineRedeemPropList : std::uint8_t { tree, mat, wand, accessory, none };

// The first of the catalog's lists that holds the prop. The catalog's lists are a snapshot
// that is let go before the world changes anything.
InlineRedeemPropList inlineRedeemPropList(const MacPropCatalog& catalog, std::string_view propID) {
    const auto contents = catalog.contents();
    if (inlineRedeemLists(contents->trees, propID)) return InlineRedeemPropList::tree;
    if (inlineRedeemLists(contents->mats, propID)) return InlineRedeemPropList::mat;
    if (inlineRedeemLists(contents->wands, propID)) return InlineRedeemPropList::wand;
    if (inlineRedeemLists(contents->accessories, propID)) return InlineRedeemPropList::accessory;
    return InlineRedeemPropList::none;
}

}  // namespace

std::string inlineRedeemTitle(std::string_view name) { return fillFormat(localized("%@ · 未解锁", ""), {name}); }

// The pause is tested first, so it hides both the price and the note that an item is not open yet.
std::string inlineRedeemDescription(bool fishPaused, const FishCatalogItem& item) {
    if (fishPaused) return inlineRedeemPausedLine();
    if (item.available)
        return fillFormat(localized("花 %lld 颗小鱼干就能永久留下它。", "原地解锁条：可兑换说明"),
                          {std::to_string(item.price)});
    return localized("这项内容还在准备中，暂未开放兑换。", "原地解锁条：暂未开放");
}

std::string inlineRedeemButtonLabel(bool isRedeemingThis, const FishCatalogItem& item) {
    if (isRedeemingThis) return localized("兑换中…", "原地解锁按钮：兑换中");
    return fillFormat(localized("用 %lld 颗换", "原地解锁按钮：直接用小鱼干兑换"), {std::to_string(item.price)});
}

// Depends on the item alone. A pause, a lost connection or too few fish leave the button in place
// but disabled through inlineRedeemCanRedeem.
bool inlineRedeemShowsButton(const FishCatalogItem& item) { return item.available && item.price > 0; }

// The price must be at least 1, otherwise a balance of 0 would cover a price of 0. For a price of
// 30, a balance of 30 passes and 29 does not.
bool inlineRedeemCanRedeem(const FishCatalogItem& item, bool fishPaused, bool fishOffline, std::int64_t balance) {
    return item.available && !fishPaused && !fishOffline && item.price >= 1 && balance >= item.price;
}

// An empty result means there is nothing to show under the strip, as when the item is now owned
// and the strip closes.
std::optional<std::string> inlineRedeemFeedback(const FishSpendOutcome& outcome, std::int64_t shownPrice,
                                                std::int64_t balanceAfter) {
    using Case = FishSpendOutcome::Case;
    switch (outcome.kind) {
        case Case::succeeded:
        case Case::alreadyOwned: return std::nullopt;
        case Case::priceChanged:
            if (outcome.newPrice)
                return fillFormat(localized("小鱼干价格刚更新为 %lld 颗，请再试一次。", "原地兑换反馈：价格变动"),
                                  {std::to_string(*outcome.newPrice)});
            return localized("小鱼干价格刚有更新，请再试一次。", "原地兑换反馈：价格变动无新价");
        case Case::failed: return outcome.reason;
        // With a price of 30 and 18 fish the line says 12. With 35 fish the difference is -5,
        // which is raised to 1.
        case Case::insufficient: {
            // The server said fish are missing: never "0 missing", even when the balance shown
            // here (not yet synced) already covers the price.
            const std::int64_t missing = std::max<std::int64_t>(1, shownPrice - balanceAfter);
            return fillFormat(
                localized("小鱼干还差 %lld 颗。平时站起来、喝水、拉伸会自动攒。", "原地兑换反馈：小鱼干不足"),
                {std::to_string(missing)});
        }
        case Case::paused: return localized("有一笔退款，暂时不能用小鱼干换东西。", "原地兑换反馈：小鱼干暂停");
        case Case::unavailable: return localized("这项内容暂未开放兑换。", "原地兑换反馈：未开放");
        case Case::offline: return localized("没连上网，连上后再换。", "原地兑换反馈：离线");
    }
    return std::nullopt;
}

// Links a companion's catalog id to the skin that draws it. strip uses it to hide companions
// without a skin, and announceInlineRedeem to decide whether an item is a companion at all.
std::optional<std::string> inlineRedeemCompanionSkin(std::string_view itemID) {
    if (itemID == "char.zodu") return std::string("builtin.zodu");
    if (itemID == "char.11") return std::string("builtin.11");
    return std::nullopt;
}

std::optional<MacInlineRedeemStripModel> MacInlineRedeem::strip(std::string_view itemID) const {
    const MacRedeemWallet& fish = services_.fish;
    std::optional<FishCatalogItem> found = fish.catalogItem(itemID);
    // An item the catalog does not know, or one already owned, has no strip.
    if (!found || fish.owns(found->id)) return std::nullopt;
    if (inlineRedeemIsCompanion(*found)) {
        const auto skin = inlineRedeemCompanionSkin(found->id);
        // A companion is offered only when its skin is known and can walk. A missing check counts
        // as a no here, whereas companionInUse takes it as a yes.
        if (!skin || !services_.skinSupportsWalking || !services_.skinSupportsWalking(*skin)) return std::nullopt;
    }
    const MacDenViewState& state = services_.state;
    MacInlineRedeemStripModel model;
    // `found` is emptied by the move; from here on the item is read through the reference into the
    // model.
    model.item = std::move(*found);
    const FishCatalogItem& item = model.item;
    model.title = inlineRedeemTitle(item.name ? *item.name : FishCatalogItem::displayName(item.id));
    // A price below 1 leaves the amount unset.
    if (item.price >= 1) model.priceAmount = item.price;
    model.description = inlineRedeemDescription(fish.isPaused(), item);
    model.showsButton = inlineRedeemShowsButton(item);
    if (model.showsButton) {
        const bool redeeming = state.isRedeemingInline.value();
        // Only the item being paid for shows the running label. The strip of another item keeps
        // its price label, but its button is disabled as well until the answer is in.
        const bool isRedeemingThis = redeeming && state.redeemingItemID.value() == item.id;
        model.buttonLabel = inlineRedeemButtonLabel(isRedeemingThis, item);
        model.buttonEnabled =
            !redeeming && inlineRedeemCanRedeem(item, fish.isPaused(), fish.isOffline(), fish.displayBalance());
        model.buttonOpacity = model.buttonEnabled ? 1.0 : kInlineRedeemDisabledOpacity;
    }
    model.feedback = state.inlineFeedback.value();
    return model;
}

void MacInlineRedeem::redeemInline(const FishCatalogItem& item) {
    MacDenViewState& state = services_.state;
    // Tested before anything is written, so a second press during a running redeem neither spends
    // again nor wipes the first one's marks.
    if (state.isRedeemingInline.value()) return;
    // The marks are set before the spend starts. If the answer came back before spend returned,
    // setting them afterwards would leave the den marked as redeeming for good.
    state.isRedeemingInline.set(true);
    state.redeemingItemID.set(item.id);
    state.inlineFeedback.set(std::nullopt);
    // The answer may come after this strip (or the whole den) is gone: it keeps its own copy
    // of what it needs and checks that the den's state still exists.
    std::weak_ptr<const bool> denAlive = state.lifetime;
    services_.fish.spend(item, [services = services_, item, denAlive](FishSpendOutcome outcome) {
        // The copied services still refer to the den's state without owning it, so this test must
        // come before any use of them.
        if (denAlive.expired()) return;
        finishRedeem(services, item, outcome);
    });
}

void MacInlineRedeem::finishRedeem(const Services& services, const FishCatalogItem& item,
                                   const FishSpendOutcome& outcome) {
    MacDenViewState& state = services.state;
    // Read once at the start, because the success path clears this id. The user may have opened
    // another locked item or closed the strip while the answer was on its way.
    const bool stillShown = services.router.inlineLockedItemID.value() == item.id;
    using Case = FishSpendOutcome::Case;
    // An item that was already owned is treated like a fresh purchase, so it is put out too.
    if (outcome.kind == Case::succeeded || outcome.kind == Case::alreadyOwned) {
        // The item is the user's whatever the shelves show now.
        state.ownershipRevision.set(state.ownershipRevision.value() + 1);
        // If the strip is gone, the item is owned but neither put out nor announced.
        if (stillShown) {
            services.router.inlineLockedItemID.set(std::nullopt);
            announceInlineRedeem(services, item.id);
        }
    } else if (stillShown) {
        // The price is the one shown at the press, the balance the one after the answer. There is
        // a single feedback field for all strips, so an answer for an item no longer shown is
        // dropped rather than appearing under another one.
        state.inlineFeedback.set(inlineRedeemFeedback(outcome, item.price, services.fish.displayBalance()));
    }
    // Cleared last and for each outcome. Until then the guard in redeemInline turns away further
    // presses, also while the item is being put out.
    state.isRedeemingInline.set(false);
    state.redeemingItemID.set(std::nullopt);
}

void MacInlineRedeem::announceInlineRedeem(const Services& services, std::string_view itemID) {
    MacDenViewState& state = services.state;
    if (const auto skin = inlineRedeemCompanionSkin(itemID)) {
        // A skin that can walk is put on at once; otherwise the line says that the companion is on
        // the account but not yet on this desktop.
        if (services.skinSupportsWalking && services.skinSupportsWalking(*skin)) {
            if (services.pickSkin) services.pickSkin(*skin);
            state.previewLine.set(localized("换到了，马上出来见你。", "主窗口台词：兑换伙伴成功后"));
        } else {
            state.previewLine.set(fillFormat(
                localized("换好了，%@ 已记到你的账号。电脑上的 ta 还在路上，可以先在 iPhone 上陪你。",
                          "主窗口台词：兑换伙伴成功但 Mac 动作片未齐"),
                {FishCatalogItem::displayName(itemID)}));
        }
        return;
    }
    // Anything that is neither a mapped companion nor desktop furniture gets no line and changes
    // nothing in the world.
    if (!itemID.starts_with(kInlineRedeemFurniturePrefix)) return;
    // Cuts the prefix off: "furn.mac.mat2" becomes "mat2", the id the catalog and the world use.
    const std::string propID(itemID.substr(kInlineRedeemFurniturePrefix.size()));
    PlaygroundWorld& world = services.world;
    // The line says what happened on the desktop: placed, the accessory limit, or nothing for
    // a prop this build does not know.
    bool placed = false;
    switch (inlineRedeemPropList(world.propCatalog(), propID)) {
        case InlineRedeemPropList::tree:
            world.propsFamily().selectTree(propID);
            // The world's state is read back after each change instead of assuming success, so the
            // line appears only when the prop is really in use.
            placed = world.props().value().treeID == propID;
            break;
        case InlineRedeemPropList::mat:
            world.propsFamily().equipFurniture(std::string_view(propID));
            placed = world.props().value().matID == propID;
            break;
        case InlineRedeemPropList::wand:
            world.propsFamily().selectWand(propID);
            placed = world.props().value().wandID == propID;
            break;
        case InlineRedeemPropList::accessory: {
            // Reads the list anew on each call, as it is needed both before and after the item is
            // added.
            const auto isOut = [&world, &propID] {
                const auto& ids = world.props().value().accessoryIDs;
                return std::ranges::find(ids, propID) != ids.end();
            };
            // An accessory that is already out passes even on a full desktop. With two others out,
            // the limit line is set and the item stays owned but is not put out.
            if (!isOut() && !world.propsFamily().canAddAccessory()) {
                state.previewLine.set(inlineRedeemAccessoryLimitLine());
                return;
            }
            // Adding rather than toggling matters for an accessory that is already out: a toggle
            // would take it away.
            world.propsFamily().addAccessory(propID);
            placed = isOut();
            break;
        }
        case InlineRedeemPropList::none: return;
    }
    if (placed) state.previewLine.set(inlineRedeemPlacedLine());
}

}  // namespace nappaw
