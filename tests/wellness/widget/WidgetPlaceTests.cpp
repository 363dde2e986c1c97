/*
 * Checks how the widgets decide where the pet is, whether it is here and since when it has been
 * away, by weighing their own record against a stored presence record. A table of cases feeds one
 * parameterised test, which fills a new in-memory store, resolves the place for the mac host and
 * compares the three results. A separate test follows the skin override through one store, saving
 * or editing a record between calls, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "base/Defaults.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {
namespace {

constexpr std::int64_t P = 1'765'000'000'000;  // the presence record's time

struct PlaceCase {
    const char* name;
    // The presence record, when stored.
    std::optional<PetLocation> presenceAt;
    // Used only when presenceAt is set; 0 stands for an unversioned record, whose location and
    // flag then count for nothing.
    std::int64_t presenceVersion = 1;
    bool presenceHere = false;
    // The widgets' own record.
    std::optional<WidgetPetPlace> place;
    // Left empty, the answer follows from the place; when set, it overrides the place, so iphone
    // with true still reads as here.
    std::optional<bool> here;
    std::optional<std::int64_t> placeAt;
    // Expected.
    WidgetPetPlace wantPlace = WidgetPetPlace::mac;
    bool wantHere = true;
    // Empty whenever the pet is expected here.
    std::optional<std::int64_t> wantAway;
};

class ResolvePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ResolvePlace, WeighsTheWidgetRecordAgainstThePresenceRecord) {
    const PlaceCase& c = GetParam();
    MemoryDefaults store;
    // Without a location nothing is saved, so the resolver finds no presence record at all.
    if (c.presenceAt) {
        PresenceWidgetSnapshot p;
        p.location = *c.presenceAt;
        p.isHere = c.presenceHere;
        p.version = c.presenceVersion;
        p.updatedAt = PresenceDate::fromMillis(P);
        PresenceWidgetSnapshot::save(store, p);
    }
    WidgetSupplementalState s;
    s.petPlace = c.place;
    s.isPetHere = c.here;
    s.petPlaceUpdatedAt = c.placeAt;
    const auto r = WidgetSnapshot::resolvePlace(WidgetHost::mac, s, store);
    EXPECT_EQ(r.place, c.wantPlace) << c.name;
    EXPECT_EQ(r.isHere, c.wantHere) << c.name;
    EXPECT_EQ(r.awaySince, c.wantAway) << c.name;
}

// Values go by position: presence location, version and flag, then the widgets' place, flag and
// time, then the three expected results. A widget place set 2000 ms after P still loses to
// presence, while one set 2500 ms after it wins; visiting needs no such margin and wins already at
// P, but not at P - 1. When both records say the pet is away from the same place, the earlier time
// stays, here P - 60'000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePlace,
    ::testing::Values(
        PlaceCase{"no presence, own place", {}, 1, false, WidgetPetPlace::mac, {}, P - 5, WidgetPetPlace::mac, true, {}},
        PlaceCase{"no presence, phone", {}, 1, false, WidgetPetPlace::iphone, {}, P - 5, WidgetPetPlace::iphone, false, P - 5},
        PlaceCase{"no presence, nothing said", {}, 1, false, {}, {}, {}, WidgetPetPlace::mac, true, {}},
        PlaceCase{"no presence, flag wins", {}, 1, false, WidgetPetPlace::iphone, true, P, WidgetPetPlace::iphone, true, {}},
        PlaceCase{"unversioned presence keeps the pet home", PetLocation::iphone, 0, false, {}, {}, {},
                  WidgetPetPlace::mac, true, {}},
        PlaceCase{"unversioned presence, visiting", PetLocation::iphone, 0, false, WidgetPetPlace::visiting, {}, P - 9,
                  WidgetPetPlace::visiting, false, P - 9},
        PlaceCase{"unversioned presence, not here", PetLocation::mac, 0, true, WidgetPetPlace::mac, false, P - 9,
                  WidgetPetPlace::mac, false, P - 9},
        PlaceCase{"own word 2 s later: presence wins", PetLocation::mac, 1, true, WidgetPetPlace::watch, {}, P + 2000,
                  WidgetPetPlace::mac, true, {}},
        PlaceCase{"own word 2.5 s later wins", PetLocation::mac, 1, true, WidgetPetPlace::watch, {}, P + 2500,
                  WidgetPetPlace::watch, false, P + 2500},
        PlaceCase{"presence away", PetLocation::iphone, 1, false, {}, {}, {}, WidgetPetPlace::iphone, false, P},
        PlaceCase{"presence here elsewhere is not here", PetLocation::iphone, 1, true, {}, {}, {},
                  WidgetPetPlace::iphone, false, P},
        PlaceCase{"presence away, our own earlier word of it", PetLocation::mac, 1, false, WidgetPetPlace::mac, false,
                  P - 60'000, WidgetPetPlace::mac, false, P - 60'000},
        PlaceCase{"visiting said after the presence", PetLocation::mac, 1, true, WidgetPetPlace::visiting, {}, P,
                  WidgetPetPlace::visiting, false, P},
        PlaceCase{"visiting said before the presence", PetLocation::mac, 1, true, WidgetPetPlace::visiting, {}, P - 1,
                  WidgetPetPlace::mac, true, {}}));

TEST(ResolvePlaceSkin, PresenceSkinCountsOnlyWhenNewerAndNotEmpty) {
    MemoryDefaults store;
    PresenceWidgetSnapshot p;
    p.location = PetLocation::mac;
    p.isHere = true;
    p.version = 4;
    p.updatedAt = PresenceDate::fromMillis(P);
    WidgetSupplementalState s;
    s.skinID = "builtin.77art";
    s.updatedAt = P - 1000;

    PresenceWidgetSnapshot::save(store, p);
    // The presence record is a second newer but names no skin, so there is nothing to override
    // with.
    EXPECT_EQ(WidgetSnapshot::resolvePlace(WidgetHost::mac, s, store).skinOverride, std::nullopt);

    p.activeSkinId = "custom.tofu";
    PresenceWidgetSnapshot::save(store, p);
    EXPECT_EQ(WidgetSnapshot::resolvePlace(WidgetHost::mac, s, store).skinOverride, "custom.tofu");

    // One millisecond past the presence time is enough for the widgets' own skin to stand.
    s.updatedAt = P + 1;
    EXPECT_EQ(WidgetSnapshot::resolvePlace(WidgetHost::mac, s, store).skinOverride, std::nullopt);

    // Visiting: the presence skin without the time test.
    s.petPlace = WidgetPetPlace::visiting;
    s.petPlaceUpdatedAt = P + 1;
    EXPECT_EQ(WidgetSnapshot::resolvePlace(WidgetHost::mac, s, store).skinOverride, "custom.tofu");
}

}  // namespace
}  // namespace nappaw
