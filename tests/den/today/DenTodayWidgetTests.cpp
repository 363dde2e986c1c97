// The den's stand confirmation rewrites the day's widget record without a stand hour.
#include <gtest/gtest.h>

#include "DenTodayFixture.hpp"
#include "den/today/WorldDenTodayActions.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::test {
namespace {

// Confirming is not a stood hour: the rewrite must leave the day's count as it found it.
TEST_F(DenTodayTest, StandConfirmationKeepsTheDaysStandHours) {
    UnavailableWidgetTimelineCenter center;
    WidgetReloadCoordinator reloads{suites, loop, center};
    const WidgetContext widgets{suites, calendar, reloads};
    const std::int64_t now = loop.epochMillis();
    // Records a count of 2 first, so the rewrite has something to preserve; the assertion below
    // confirms that starting value.
    WidgetSnapshot::update(widgets, suites.appGroupDefaults(), now, false, [](WidgetDraft& draft) {
        draft.recordStand(2, std::nullopt, false, std::nullopt);
    });
    ASSERT_EQ(WidgetSnapshot::build(widgets, now, WidgetHost::mac, suites.appGroupDefaults()).standDone, 2);

    loop.advance(60);
    // Happens a minute after the first record. The count must still be 2, not 3, and the record
    // must still hold data for the day.
    WorldDenTodayActions::rewriteWidgetRecord(widgets, loop.epochMillis());
    const WidgetSnapshot after = WidgetSnapshot::build(widgets, loop.epochMillis(), WidgetHost::mac, suites.appGroupDefaults());
    EXPECT_EQ(after.standDone, 2);
    EXPECT_TRUE(after.hasDataToday);
}

}  // namespace
}  // namespace nappaw::test
