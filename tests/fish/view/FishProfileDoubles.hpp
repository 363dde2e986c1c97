/*
 * Lets a profile page run without a store or a desktop: the test sets plain fields for what the
 * page reads, and inspects vectors for what the page did. Field changes are silent until
 * announce() notifies the subscribers. A redeem takes two steps, with spend() keeping the page's
 * callback and answer() running it later, which leaves room to check the page in between. Both
 * objects are captured by reference or by this, so they have to outlive the calls that reach them.
 */
#pragma once
// A wallet double for the item profile page (the built-in catalog, settable balance, flags,
// owned ids and reward events; spends wait for the test's answer) and a recorder of the
// page's outside effects.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fish/view/FishProfileModel.hpp"
#include "fish/view/FishProfileSource.hpp"
#include "fish/wire/FishCatalogItem.hpp"

namespace nappaw::test {

class FakeProfileSource final : public FishProfileSource {
public:
    std::vector<FishCatalogItem> items = FishCatalogItem::defaultCatalog();
    std::set<std::string, std::less<>> owned;
    std::vector<FishEventProgress> rewards;  // keyed by rewardItem
    std::int64_t balance = 0;
    bool offline = false;
    bool paused = false;
    int settles = 0;
    std::vector<FishCatalogItem> spends;
    // Holds the callback of the latest spend; another spend before answer() replaces it.
    std::function<void(FishSpendOutcome)> pending;
    Published<std::uint64_t> changes{0};

    // An id missing from items still gets an item, with price 0 and not available. Its kind comes
    // from the prefix, so "extra.lamp" becomes furniture.
    FishCatalogItem catalogItem(std::string_view id) const override {
        for (const auto& item : items) {
            if (item.id == id) return item;
        }
        return {std::string(id), id.starts_with("char.") ? "character" : "furniture", 0, false, std::nullopt, std::nullopt};
    }
    std::optional<FishEventProgress> rewardEvent(std::string_view id) const override {
        // This id has no event here, even if a test puts one into rewards.
        if (id == "char.11") return std::nullopt;
        for (const auto& e : rewards) {
            if (e.rewardItem == id) return e;
        }
        return std::nullopt;
    }
    std::vector<FishCatalogItem> catalog() const override { return items; }
    std::int64_t displayBalance() const override { return balance; }
    bool isOffline() const override { return offline; }
    bool isPaused() const override { return paused; }
    bool ownedIDsContain(std::string_view id) const override { return owned.contains(id); }
    void startAndSettle() override { ++settles; }
    void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) override {
        spends.push_back(item);
        pending = std::move(done);
    }
    // Listens to the counter and drops its value, since subscribers just need to know that
    // something changed.
    Subscription subscribeChanges(std::function<void()> changed) const override {
        return changes.subscribe([changed = std::move(changed)](std::uint64_t) { changed(); });
    }
    void announce() { changes.set(changes.value() + 1); }
    // Needs an outstanding spend, because calling an empty std::function throws. The callback is
    // moved out and pending cleared before it runs, so a new spend started inside it keeps its own
    // callback.
    void answer(FishSpendOutcome outcome) {
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(outcome));
    }
    void setItem(FishCatalogItem item) {
        // The old entry goes first because catalogItem() returns the first match and would keep
        // finding it.
        std::erase_if(items, [&](const FishCatalogItem& i) { return i.id == item.id; });
        items.push_back(std::move(item));
    }
};

struct Effects {
    std::vector<std::string> picked;
    std::vector<std::string> placed;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> metrics;
    bool walks = true;
    // Picture names that hasImage reports as present; the set is read on each call, so a test can
    // empty it while a model is alive.
    std::set<std::string> images = {"MacPropBlanket", "MacPropTree3", "MacPropMat1", "MacPropMat2", "MacPropWand1"};

    // The lambdas capture this, so the Effects object must stay in place as long as a model may
    // call them. The bool given to track is not recorded.
    FishProfileOperations operations() {
        return {.pickSkin = [this](const std::string& id) { picked.push_back(id); },
                .useFurniture = [this](const std::string& id) { placed.push_back(id); },
                .skinSupportsWalking = [this](const std::string&) { return walks; },
                .hasImage = [this](const std::string& name) { return images.contains(name); },
                .track = [this](std::string_view name, std::map<std::string, std::string> props,
                                bool) { metrics.emplace_back(std::string(name), std::move(props)); }};
    }
};

}  // namespace nappaw::test
