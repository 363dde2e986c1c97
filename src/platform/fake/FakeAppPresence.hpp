#pragma once
// Records every call the application makes of its desktop presence; windows the test lines
// up and inspects.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AppPresence.hpp"

namespace nappaw {

class FakeAppPresence final : public AppPresence {
public:
    bool available() const override { return true; }
    AppActivationPolicy activationPolicy() const override { return policy; }
    // Logs each call, even one that repeats the current policy. Assigning the policy field
    // directly leaves the log alone, so a test can set a starting point.
    void setActivationPolicy(AppActivationPolicy p) override {
        policy = p;
        policyChanges.push_back(p);
    }
    void redisplayDockTile() override { ++tileRedisplays; }
    void activateIgnoringOtherApps() override { ++activations; }

    AppActivationPolicy policy = AppActivationPolicy::accessory;
    std::vector<AppActivationPolicy> policyChanges;
    int tileRedisplays = 0;
    int activations = 0;
};

class FakeAppWindow final : public AppWindow {
public:
    bool isPanel() const override { return panel; }
    bool canBecomeMain() const override { return mainCapable; }
    bool isVisible() const override { return visible; }
    bool isMiniaturized() const override { return miniaturized; }
    void deminiaturize() override {
        miniaturized = false;
        // Restoring also shows the window, even if it was hidden before.
        visible = true;
        ++deminiaturizations;
    }
    void makeKeyAndOrderFront() override { ++frontings; }

    bool panel = false;
    bool mainCapable = true;
    bool visible = true;
    bool miniaturized = false;
    int deminiaturizations = 0;
    int frontings = 0;
};

class FakeAppWindowList final : public AppWindowList {
public:
    std::vector<std::shared_ptr<AppWindow>> windowsInOrder() const override {
        // Copies the pointers, not the windows: callers act on the same objects the test inspects.
        return {windows.begin(), windows.end()};
    }
    std::vector<std::shared_ptr<FakeAppWindow>> windows;
};

// The ids windows reported, in order, and the set open now.
class FakeAppWindowRegistry final : public AppWindowRegistry {
public:
    void windowDidOpen(std::string_view id) override {
        calls.push_back("open " + std::string(id));
        // A repeated open is logged again but listed once, so one close is enough to remove it.
        if (!isOpen(id)) open.emplace_back(id);
    }
    void windowDidClose(std::string_view id) override {
        calls.push_back("close " + std::string(id));
        // Closing an id that is not open is logged and removes nothing.
        std::erase(open, std::string(id));
    }
    bool isOpen(std::string_view id) const {
        for (const auto& o : open)
            if (o == id) return true;
        return false;
    }
    std::vector<std::string> calls;
    std::vector<std::string> open;
};

}  // namespace nappaw
