#pragma once
// A presence store the test steers for the erase row: its mode facts are set
// directly, and each erase waits until the test answers it.
#include <expected>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/Defaults.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/erase/MacAccountErasePresence.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw {

class FakeErasePresence final : public MacAccountErasePresence {
public:
    bool signsWithAccountIdentity() const override { return account; }
    bool hasSigner() const override { return signer; }
    Subscription subscribeChanges(std::function<void()> changed) const override {
        return changes.subscribe([changed = std::move(changed)](const int&) { changed(); });
    }
    // Sets both facts and tells the subscribers.
    void setMode(bool accountIdentity, bool anySigner) {
        account = accountIdentity;
        signer = anySigner;
        changes.set(changes.value() + 1);
    }
    void deleteAccountAndLocalData(EraseDone done) override { pending.push_back(std::move(done)); }

    // Answers the oldest erase.
    void answer(std::expected<bool, ServerCallError> result) {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(result);
    }

    bool account = false;
    bool signer = false;
    std::vector<EraseDone> pending;
    Published<int> changes{0};
};

// The den's state over in-memory suites.
struct EraseDenState {
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    MacDenViewState state{MacDenViewState::Inputs{suites, 0, false}};
};

}  // namespace nappaw
