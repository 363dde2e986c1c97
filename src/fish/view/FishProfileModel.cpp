/*
 * Answers what an item's profile page shows and carries out its two actions, redeeming the item
 * and using it once owned. Answers about the item are worked out afresh from the fish source
 * through item(), so they follow its catalog and balance; changed() only raises a revision number
 * that tells listeners to read again. The model itself keeps the stage toggle, the redeeming flag
 * and the feedback text. redeem() hands the item to the source, and finishRedeem() turns the
 * outcome into feedback and puts the item to use.
 */
#include "fish/view/FishProfileModel.hpp"

#include <algorithm>

#include "base/Text.hpp"
#include "fish/wire/FishCatalogItem.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kFurniturePrefix = "furn.mac.";
constexpr std::int64_t kFishPerDayEstimate = 8;

bool startsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// No furniture counts as not bed-like, so callers can pass furnitureID() unchecked.
bool isBedLike(const std::optional<std::string>& furniture) {
    return furniture && (startsWith(*furniture, "mat") || *furniture == "blanket");
}

}  // namespace

FishFestivalSectionText fishFestivalSectionText(const FishEventProgress& event) {
    FishFestivalSectionText text;
    text.header = localized("活动免费领", "档案页活动区标题");
    text.title = event.displayTitle();
    text.status = event.statusText();
    text.dateRange = event.dateRangeText();
    if (auto reward = event.rewardText()) {
        text.reward = fillFormat(localized("奖励：%@", "档案页活动奖励"), {*reward});
    }
    text.activeDayNote = localized("一天攒到 3 颗小鱼干算 1 个活跃日，活跃日不用连续。", "档案页活动活跃日说明");
    // A fallback amount of at least 1 decides the note. Only without one does a festival that
    // grants both an item and fish get the other wording; in the remaining cases ownedNote is left
    // unset.
    if (event.fallbackFish && *event.fallbackFish >= 1) {
        text.ownedNote = fillFormat(localized("达成时如果已经拥有，会改发 %lld 颗小鱼干。", "档案页活动已拥有改发小鱼干"),
                                    {std::to_string(*event.fallbackFish)});
    } else if (event.kind == "festival" && event.rewardItem && event.rewardFish && *event.rewardFish >= 1) {
        text.ownedNote = fillFormat(localized("已拥有这件摆件时，达成后只发 %lld 颗小鱼干。", "档案页节日活动已拥有只发小鱼干"),
                                    {std::to_string(*event.rewardFish)});
    }
    return text;
}

// Divides the shortfall by the daily estimate, rounding up: price 30 and balance 13 leave 17, and
// (17 + 7) / 8 gives 3 days. A balance that already covers the price would give 0 and is raised to
// 1.
std::int64_t fishDaysToSave(std::int64_t price, std::int64_t balance) {
    const std::int64_t shortfall = std::max<std::int64_t>(0, price - balance);
    return std::max<std::int64_t>(1, (shortfall + kFishPerDayEstimate - 1) / kFishPerDayEstimate);
}

// Null means there is nothing to complain about; finishRedeem() writes the text for success and
// for an item already owned itself.
std::optional<std::string> fishRedeemFeedback(const FishSpendOutcome& outcome) {
    using C = FishSpendOutcome::Case;
    switch (outcome.kind) {
        case C::succeeded:
        case C::alreadyOwned:
            return std::nullopt;
        case C::priceChanged:
            if (!outcome.newPrice) return localized("价格刚更新，已刷新最新价格。", "兑换价格变化通用提示");
            return fillFormat(localized("价格刚更新为 %lld 颗，再点一次确认。", "兑换价格变化提示"),
                              {std::to_string(*outcome.newPrice)});
        case C::failed: return localized("没换成功，稍后再试。", "兑换失败通用提示");
        case C::insufficient: return localized("小鱼干还不够，再攒一点吧。", "兑换余额不足提示");
        case C::paused: return localized("有一笔退款，暂时不能用小鱼干换东西。", "欠账暂停提示");
        case C::unavailable: return localized("这项内容暂未开放兑换。", "商品未开放提示");
        case C::offline: return localized("连上网再换。", "离线兑换提示");
    }
    return std::nullopt;
}

// self_ is a shared cell holding this pointer. Callbacks of redeem() keep only a weak reference to
// it, so an answer from the source does not keep the model alive or reach it after its end.
FishProfileModel::FishProfileModel(std::string itemID, FishProfileSource& fish, FishProfileOperations operations)
    : itemID_(std::move(itemID)),
      fish_(fish),
      operations_(std::move(operations)),
      self_(std::make_shared<FishProfileModel*>(this)) {
    fishChanges_ = fish_.subscribeChanges([this] { changed(); });
}

// Clears the cell for a callback that has already locked it; later callbacks fail to lock it at
// all.
FishProfileModel::~FishProfileModel() { *self_ = nullptr; }

void FishProfileModel::changed() { revision_.set(revision_.value() + 1); }

void FishProfileModel::appeared() { fish_.startAndSettle(); }

FishCatalogItem FishProfileModel::item() const { return fish_.catalogItem(itemID_); }

// Null for items other than these two. Other methods use that as their test for a companion that
// can be picked here, and check it before furnitureID().
std::optional<std::string> FishProfileModel::macSkinID() const {
    const std::string id = item().id;
    if (id == "char.zodu") return std::string("builtin.zodu");
    if (id == "char.11") return std::string("builtin.11");
    return std::nullopt;
}

// The id without its prefix: "furn.mac.tree1" becomes "tree1". An id without the prefix gives
// null.
std::optional<std::string> FishProfileModel::furnitureID() const {
    const std::string id = item().id;
    if (!startsWith(id, kFurniturePrefix)) return std::nullopt;
    return id.substr(kFurniturePrefix.size());
}

bool FishProfileModel::isCompanion() const {
    const FishCatalogItem it = item();
    return it.kind == "character" || startsWith(it.id, "char.");
}

bool FishProfileModel::isMacItem() const {
    const FishCatalogItem it = item();
    return it.platform == "mac" || startsWith(it.id, kFurniturePrefix);
}

// Looks for the id as it stands first, then for its character id or its canonical furniture id, so
// an item recorded as owned under that other id counts too.
bool FishProfileModel::isOwned() const {
    const FishCatalogItem it = item();
    if (fish_.ownedIDsContain(it.id)) return true;
    if (isCompanion()) {
        const auto character = FishCatalogItem::characterItemID(it.id);
        return character && fish_.ownedIDsContain(*character);
    }
    return fish_.ownedIDsContain(FishCatalogItem::canonicalFurnitureItemID(it.id));
}

// Concerns companions only. One is still to come when it has no skin here, when its skin cannot
// walk, or when no skinSupportsWalking operation was supplied to ask.
bool FishProfileModel::isComingSoon() const {
    if (!isCompanion()) return false;
    const auto skin = macSkinID();
    if (!skin) return true;
    return !(operations_.skinSupportsWalking && operations_.skinSupportsWalking(*skin));
}

// A name is returned only when hasImage confirms the picture. Without that operation the result is
// null, so picture() falls back to the symbol and the stage toggle stays hidden.
std::optional<std::string> FishProfileModel::propImage() const {
    auto name = FishCatalogItem::propImageName(item().id);
    if (!name || !operations_.hasImage || !operations_.hasImage(*name)) return std::nullopt;
    return name;
}

std::string FishProfileModel::name() const {
    const FishCatalogItem it = item();
    if (it.name) return *it.name;
    return FishCatalogItem::displayName(it.id);
}

// On a narrow page the stage takes the full width; on a wide one it takes its share, held between
// the two limits.
double FishProfileModel::stageWidth(double pageWidthPt) {
    if (!isWide(pageWidthPt)) return pageWidthPt;
    return std::clamp(kStageWidthShare * pageWidthPt, kStageMinWidthPt, kStageMaxWidthPt);
}

double FishProfileModel::stageHeight(double pageWidthPt) {
    return isWide(pageWidthPt) ? kWideStageHeightPt : kNarrowStageHeightPt;
}

std::string FishProfileModel::stageLine() const {
    if (macSkinID()) return localized("叫 ta 也搬来你桌上玩？", "Mac 档案页纸舞台 77 台词：伙伴");
    const auto furniture = furnitureID();
    // Must come before the bed test, since "mat1" also starts with "mat" and would get the general
    // line. Comparing a null furniture with a text is simply false.
    if (furniture == "mat1") return localized("这个一粒一粒的，踩着舒服。", "Mac 档案页纸舞台 77 台词：毛毡球垫");
    if (isBedLike(furniture)) return localized("窝在里面正好。", "Mac 档案页纸舞台 77 台词：猫窝");
    if (furniture && startsWith(*furniture, "tree")) {
        return localized("爬到最顶上，刚好能看你干活。", "Mac 档案页纸舞台 77 台词：猫爬架");
    }
    if (furniture && startsWith(*furniture, "wand")) return localized("你晃这个，我肯定追。", "Mac 档案页纸舞台 77 台词：逗猫棒");
    return localized("摆在你桌边吧，我顺路就能玩。", "Mac 档案页纸舞台 77 台词：桌面摆件");
}

bool FishProfileModel::showsStageToggle() const { return !macSkinID() && propImage().has_value(); }

std::string FishProfileModel::stageToggleTitle() const {
    return show77OnProp_ ? localized("单看道具", "Mac 档案页纸舞台切回单看道具按钮")
                         : localized("看 77 试玩", "Mac 档案页纸舞台切换 77 试玩按钮");
}

void FishProfileModel::toggleStage() {
    show77OnProp_ = !show77OnProp_;
    changed();
}

// The order of the tests decides: a skin wins over a prop image, and the toggle counts only once
// there is an image. With the toggle on, bed-like furniture gets the loaf pose and the rest the
// sitting one.
FishProfilePicture FishProfileModel::picture() const {
    if (macSkinID()) return FishProfilePicture::character;
    if (!propImage()) return FishProfilePicture::symbol;
    if (!show77OnProp_) return FishProfilePicture::propAlone;
    return isBedLike(furnitureID()) ? FishProfilePicture::propWithLoaf : FishProfilePicture::propWithSit;
}

std::string FishProfileModel::pictureSymbol() const {
    switch (FishCatalogItem::inferredKind(item().id)) {
        case FishShelfKind::accessory: return "shippingbox.fill";
        case FishShelfKind::wand: return "wand.and.stars";
        case FishShelfKind::bed: return "bed.double.fill";
        case FishShelfKind::tree: return "square.stack.3d.up.fill";
        case FishShelfKind::prop: return "sofa.fill";
        case FishShelfKind::companion: return "pawprint.fill";
    }
    return "sofa.fill";
}

// Grows with the stage up to a cap: a height of 300 gives 168, while 400 would give 224 and is
// held at 184.
double FishProfileModel::characterSize(double stageHeightPt) { return std::min(0.56 * stageHeightPt, 184.0); }

std::string FishProfileModel::worksOnText() const {
    if (isMacItem()) {
        return FishCatalogItem::shelfTitle(item()) + " · " + localized("在电脑上用", "Mac 道具适用端标签");
    }
    return localized("iPhone、Apple Watch 与电脑通用", "伙伴适用端标签");
}

// Still to come wins over owned, so an owned companion whose skin cannot walk yet shows no use
// action.
FishProfileState FishProfileModel::state() const {
    if (isComingSoon()) return FishProfileState::comingSoon;
    return isOwned() ? FishProfileState::owned : FishProfileState::priceBlock;
}

std::optional<std::int64_t> FishProfileModel::comingSoonPrice() const {
    return FishCatalogItem::effectivePrice(item().id, fish_.catalog());
}

std::string FishProfileModel::comingSoonText() const {
    return fillFormat(localized("%@还在准备动作，上线后就能领回家。", "点击即将到来伙伴卡片的提示台词"), {name()});
}

bool FishProfileModel::showsPausedNotice() const { return !isComingSoon() && fish_.isPaused(); }

bool FishProfileModel::showsNotOpenNotice() const { return !isComingSoon() && !item().available && !isOwned(); }

std::string FishProfileModel::ownedText() const {
    if (isMacItem()) return localized("已经永久拥有这件道具，现在就能摆在桌面上。", "Mac 档案页已拥有道具说明");
    return fillFormat(localized("已经永久拥有 %@，随时可以切换。", "档案页已拥有伙伴说明"), {name()});
}

std::optional<std::string> FishProfileModel::ownedActionTitle() const {
    if (macSkinID()) return fillFormat(localized("现在换成 %@", "档案页立即切换伙伴按钮"), {name()});
    if (furnitureID()) return localized("现在摆上", "Mac 档案页立即使用已解锁道具按钮");
    return std::nullopt;
}

// The page closes after a skin or furniture was found, even if the matching operation is not set.
// An item that is neither does nothing and leaves the page open.
void FishProfileModel::useOwned(const std::function<void()>& onClose) {
    if (const auto skin = macSkinID()) {
        if (operations_.pickSkin) operations_.pickSkin(*skin);
    } else if (const auto furniture = furnitureID()) {
        if (operations_.useFurniture) operations_.useFurniture(*furniture);
    } else {
        return;
    }
    if (onClose) onClose();
}

std::string FishProfileModel::balanceText() const { return std::to_string(fish_.displayBalance()); }

std::string FishProfileModel::denominatorText() const { return "/ " + std::to_string(item().price); }

std::int64_t FishProfileModel::daysToSave() const { return fishDaysToSave(item().price, fish_.displayBalance()); }

// The first obstacle decides the text: not on offer, then offline, then paused, and only then the
// balance. With price 40 and balance 25 the hint says 15 short and 2 days, as (15 + 7) / 8 is 2.
std::string FishProfileModel::redeemHint() const {
    const FishCatalogItem it = item();
    if (!it.available) return localized("暂未开放兑换", "商品未开放兑换按钮");
    if (fish_.isOffline()) return localized("连上网再换", "离线时兑换按钮文案");
    if (fish_.isPaused()) return localized("暂时不能用小鱼干换", "欠账暂停时兑换按钮文案");
    const std::int64_t balance = fish_.displayBalance();
    if (it.price - balance < 1) return localized("已经攒够，现在就能换", "小鱼干余额已够兑换提示");
    const std::int64_t shortfall = std::max<std::int64_t>(0, it.price - balance);
    return fillFormat(localized("还差 %lld 颗 · 站立喝水约 %lld 天就能攒够", "小鱼干差额与预计天数说明"),
                      {std::to_string(shortfall), std::to_string(fishDaysToSave(it.price, balance))});
}

bool FishProfileModel::showsRedeemButton() const {
    const FishCatalogItem it = item();
    return it.available && fish_.canSend() && !fish_.isPaused() && it.price <= fish_.displayBalance();
}

std::string FishProfileModel::redeemButtonTitle() const {
    if (isRedeeming_) return localized("正在兑换", "小鱼干兑换进行中文案");
    return fillFormat(localized("用 %lld 颗小鱼干换", "小鱼干兑换主按钮"), {std::to_string(item().price)});
}

void FishProfileModel::redeem() {
    // A second tap while an answer is pending is dropped, so one redemption runs at a time. The
    // flag is raised before spend() because finishRedeem() lowers it, and an answer given within
    // that call would otherwise leave it raised.
    if (isRedeeming_) return;
    isRedeeming_ = true;
    feedback_.reset();
    changed();
    std::weak_ptr<FishProfileModel*> weak = self_;
    fish_.spend(item(), [weak](FishSpendOutcome outcome) {
        const auto self = weak.lock();
        if (self && *self) (*self)->finishRedeem(outcome);
    });
}

void FishProfileModel::finishRedeem(const FishSpendOutcome& outcome) {
    using C = FishSpendOutcome::Case;
    const FishCatalogItem it = item();
    // Only a fresh redemption is tracked; an item that turns out to be owned already is not
    // counted as one.
    if (outcome.kind == C::succeeded && operations_.track) {
        operations_.track("fish_redeem",
                          {{"item_kind", isCompanion() ? "character" : "furniture"}, {"item_id", it.id}, {"source", "fish"}},
                          true);
    }
    // An item already owned is handled like a success: it is put to use and confirmed, since the
    // user ends up with what was asked for.
    if (outcome.kind == C::succeeded || outcome.kind == C::alreadyOwned) {
        const std::string shownName = it.name ? *it.name : FishCatalogItem::displayName(it.id);
        if (const auto skin = macSkinID()) {
            if (operations_.pickSkin) operations_.pickSkin(*skin);
            feedback_ = fillFormat(localized("换好了，%@ 已经永久归你了。", "兑换伙伴成功提示"), {shownName});
        } else if (const auto furniture = furnitureID()) {
            if (operations_.useFurniture) operations_.useFurniture(*furniture);
            feedback_ = localized("换好了，现在就能摆在桌面上。", "Mac 兑换道具成功提示");
        } else {
            feedback_ = fillFormat(localized("换好了，%@ 已经永久归你了。", "兑换伙伴成功提示"), {shownName});
        }
    } else {
        feedback_ = fishRedeemFeedback(outcome);
    }
    // Lowered before changed(), so listeners read the feedback and the button's normal title
    // together.
    isRedeeming_ = false;
    changed();
}

// The event is offered only while the item still has to be obtained; owned items and those still
// to come show no section.
std::optional<FishFestivalSectionText> FishProfileModel::festivalSection() const {
    if (state() != FishProfileState::priceBlock) return std::nullopt;
    const auto event = fish_.rewardEvent(itemID_);
    if (!event) return std::nullopt;
    return fishFestivalSectionText(*event);
}

}  // namespace nappaw
