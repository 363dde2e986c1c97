#pragma once
// The care tab over memory suites (a standard one and an app group of its own, or none),
// a manual run loop, the real widget reloads over a counting widget centre, the real
// notification manager over the fake notification service, and a recorder of pushes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/care/MacDenCareSettings.hpp"
#include "platform/fake/FakeDesktopNotifications.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::test {

class CareCountingCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return false; }
    void reloadTimelines(std::string_view kind) override { reloads.emplace_back(kind); }
    std::vector<std::string> reloads;
};

// Everything the care model is built over; `ownAppGroup` false: the standard suite stands
// in for the app group; a given app-group suite replaces the memory one.
struct CareRig {
    explicit CareRig(bool ownAppGroup = true, std::unique_ptr<Defaults> appGroupSuite = nullptr)
        : suites(standard, ownAppGroup ? (appGroupSuite ? std::move(appGroupSuite) : std::make_unique<MemoryDefaults>())
                                       : nullptr) {}

    // Builds the den's state and the model (after the test stored what it needs).
    void build() {
        state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{suites, loop.epochMillis(), false});
        care = std::make_unique<MacDenCareSettings>(
            *state, MacDenCareSettings::Services{
                        widgets, loop, manager,
                        [this](const ReminderSettings& s) { pushes.push_back(s); }, false});
    }

    Defaults& shared() { return suites.appGroupDefaults(); }
    // The stored record of a suite, decoded.
    static std::optional<ReminderSettings> storedIn(const Defaults& suite) {
        const auto record = suite.record(ReminderSettings::kDefaultsKey);
        if (!record) return std::nullopt;
        return ReminderSettings::decode(*record);
    }
    void store(const ReminderSettings& settings) { settings.save(standard, suites); }

    ManualRunLoop loop;
    MemoryDefaults standard;
    AppGroupSuite suites;
    CareCountingCenter center;
    WidgetReloadCoordinator reloads{suites, loop, center};
    WidgetContext widgets{suites, Calendar::fixed("UTC"), reloads};
    FakeDesktopNotifications notifications;
    MacNotificationManager manager{loop, notifications, &suites.standardDefaults(), suites.ownSuite(), "Lumaro"};
    std::vector<ReminderSettings> pushes;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<MacDenCareSettings> care;
};

}  // namespace nappaw::test
