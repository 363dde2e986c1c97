#pragma once
// A presence store the test steers: its facts are set directly, and each asynchronous call
// waits until the test answers it, so the order of answers is the test's to choose.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Defaults.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/devices/MacDevicesPresence.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw {

class FakeDevicesPresence final : public MacDevicesPresence {
public:
    MacDevicesFacts facts() const override { return facts_; }
    std::string petName() const override { return petName_; }
    Subscription subscribeChanges(std::function<void()> changed) const override {
        return changes_.subscribe([changed = std::move(changed)](const int&) { changed(); });
    }
    void setFollowYouEnabled(bool enabled) override {
        facts_.followYouEnabled = enabled;
        changes_.set(changes_.value() + 1);
    }
    void claimPairingCode(std::string_view code, PairingDone done) override {
        claimedCodes.emplace_back(code);
        pendingClaims.push_back(std::move(done));
    }
    void exitPairing(std::function<void()> done) override { pendingExits.push_back(std::move(done)); }
    void resumeCloudSync(std::function<void()> done) override { pendingResumes.push_back(std::move(done)); }

    void setFacts(MacDevicesFacts facts) {
        facts_ = facts;
        changes_.set(changes_.value() + 1);
    }
    void setPetName(std::string name) { petName_ = std::move(name); }
    // Answers the oldest claim.
    void answerClaim(std::expected<void, ServerCallError> result) {
        auto done = std::move(pendingClaims.front());
        pendingClaims.erase(pendingClaims.begin());
        done(result);
    }

    std::vector<std::string> claimedCodes;
    std::vector<PairingDone> pendingClaims;
    std::vector<std::function<void()>> pendingExits;
    std::vector<std::function<void()>> pendingResumes;

private:
    MacDevicesFacts facts_;
    std::string petName_ = "77";
    Published<int> changes_{0};
};

// The den's state over in-memory suites.
struct DevicesDenState {
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    MacDenViewState state{MacDenViewState::Inputs{suites, 0, false}};
};

}  // namespace nappaw
