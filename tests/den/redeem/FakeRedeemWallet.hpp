/*
 * Stands in for the fish wallet behind MacRedeemWallet and hands control of the timing to the
 * test. A spend is recorded first and then either answered inside the call or queued until
 * answer() releases it, oldest first. The state fields are plain, so a test that wants observers
 * to notice a change calls changed() afterwards.
 */
#pragma once
// A fish wallet for the redeem strip: settable state, a catalog and owned ids, and spends
// that wait until the test answers them (or answer at once with a preset outcome).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "den/shelves/MacInlineRedeem.hpp"

namespace nappaw::test {

class FakeRedeemWallet final : public MacRedeemWallet {
public:
    bool isPaused() const override { return paused; }
    bool isOffline() const override { return offline; }
    std::int64_t displayBalance() const override { return balance; }
    std::optional<FishCatalogItem> catalogItem(std::string_view itemID) const override {
        for (const auto& item : catalog)
            if (item.id == itemID) return item;
        return std::nullopt;
    }
    // The set compares std::string without a transparent comparator, so the view has to be copied
    // into a string for the lookup.
    bool owns(std::string_view itemID) const override { return owned.contains(std::string(itemID)); }
    void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) override {
        spent.push_back(item);
        if (answerAtOnce) {
            // Runs the callback before spend returns, which tests callers that set their state too
            // late.
            done(*answerAtOnce);
            return;
        }
        pending.push_back(std::move(done));
    }
    Subscription observe(std::function<void()> changed) const override {
        return changes.subscribe([changed](const int&) { changed(); });
    }

    // Answers the oldest spend still waiting.
    void answer(const FishSpendOutcome& outcome) {
        // ASSERT leaves this helper alone; the calling test runs on with the failure noted.
        ASSERT_FALSE(pending.empty());
        // Taken out of the queue before it runs, because the callback may start another spend.
        // That would grow the vector under a reference still in use.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(outcome);
    }
    // Adds one so that the value differs from the last, whatever changed in the wallet.
    void changed() { changes.set(changes.value() + 1); }

    bool paused = false;
    bool offline = false;
    std::int64_t balance = 0;
    std::vector<FishCatalogItem> catalog;
    std::set<std::string> owned;
    std::optional<FishSpendOutcome> answerAtOnce;
    std::vector<FishCatalogItem> spent;
    std::vector<std::function<void(FishSpendOutcome)>> pending;
    Published<int> changes{0};
};

// With the defaults this is a piece of furniture that can be redeemed and has no name of its own.
inline FishCatalogItem redeemItem(std::string id, std::int64_t price, bool available = true,
                                  std::optional<std::string> name = std::nullopt, std::string kind = "furniture") {
    FishCatalogItem item;
    item.id = std::move(id);
    item.kind = std::move(kind);
    item.price = price;
    item.available = available;
    item.name = std::move(name);
    return item;
}

}  // namespace nappaw::test
