/*
 * Checks what one device should show for a given pet state: the pet itself, a window to where it
 * is, a departure, an arrival, a trip between others or a visit to a friend. Each row of the main
 * table pairs a state with the viewing device, the known devices and a time, and compares the
 * whole resulting view. A second test covers the travel predicates by themselves, with and without
 * device ids.
 */
#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"
#include "presence/LocalPetView.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using View = LocalPetView;
using K = PetDeviceKind;
using L = PetLocation;

struct ViewCase {
    const char* name;
    PetState state;
    std::string localId;
    PetDeviceKind localKind;
    std::vector<RegisteredDevice> devices;
    // Matters when the pet is on a phone but no holder is named and no devices are listed: phone-2
    // then shows a window because phone-1 is the home phone.
    std::optional<std::string> homePhone;
    // Seconds after the base time. It is 0 in each row, so the states carry the offsets instead.
    double nowAfterT0;
    LocalPetView expected;
};

// With following off, a device shows the pet as here even though another Mac holds it; a visit to
// a friend still takes precedence.
PetState withFollowOff(PetState s) {
    s.followYouEnabled = false;
    return s;
}
// A negative value lies before the moment of viewing. The flag in Here is true for less than three
// seconds after arrival: 2.9 s still sets it, 3.0 s does not, and an arrival stamped in the future
// counts as fresh.
PetState arrivedAt(double secondsAfterT0) {
    PetState s = settledState(L::mac, "mac-1");
    s.lastArrivedAt = at(secondsAfterT0);
    return s;
}
PetState visitingWithoutRecord() { return settledState(L::visiting, std::nullopt); }
// The departure lies 5 s after the moment of viewing, so it is still pending. A destination Mac
// then sees a trip elsewhere rather than an incoming pet, while a destination watch shows it as
// incoming at once.
PetState departing(PetTravel t) {
    t.departBy = at(5);
    return travelingState(std::move(t));
}

TEST(PresenceModelLocalView, EachPlaceAsSeenFromOneDevice) {
    const auto mac1 = device("mac-1", K::mac);
    const auto mac2 = device("mac-2", K::mac);
    const auto phone = device("phone-1", K::iphone);
    const auto watch = device("watch-1", K::watch);
    // The place is known but not the holder, so each device must work out the same answer: the
    // lowest Mac id in the list, or the lowest id of all if no Mac is listed. With mac-1 and mac-2
    // listed, mac-1 shows the pet and mac-2 a window to it.
    const PetState noteless = settledState(L::mac, std::nullopt);
    // The place says traveling, but there is no trip to describe, so the view falls back to a
    // window on h-9. That id is in neither row's list; the kind shown is iPhone without a list and
    // Mac when the list holds a Mac and a phone.
    PetState travelingNoRecord = settledState(L::traveling, "h-9");

    const ViewCase cases[] = {
        {"follow off, held by another Mac", withFollowOff(settledState(L::mac, "mac-2")), "mac-1", K::mac,
         {}, std::nullopt, 0, View{View::Here{false}}},
        {"follow off, visiting", withFollowOff(visitingWithoutRecord()), "mac-1", K::mac, {}, std::nullopt,
         0, View{View::VisitingFriend{"", std::nullopt}}},
        {"arrived 2.9 s ago", arrivedAt(-2.9), "mac-1", K::mac, {}, std::nullopt, 0, View{View::Here{true}}},
        {"arrived 3.0 s ago", arrivedAt(-3.0), "mac-1", K::mac, {}, std::nullopt, 0, View{View::Here{false}}},
        {"arrival stamped ahead", arrivedAt(4), "mac-1", K::mac, {}, std::nullopt, 0, View{View::Here{true}}},
        {"held elsewhere", settledState(L::iphone, "phone-1"), "mac-1", K::mac, {}, std::nullopt, 0,
         View{View::Window{K::iphone, "phone-1", std::nullopt}}},
        {"traveling without record, no list", travelingNoRecord, "mac-1", K::mac, {}, std::nullopt, 0,
         View{View::Window{K::iphone, "h-9", std::nullopt}}},
        {"traveling without record, with list", travelingNoRecord, "mac-1", K::mac, {mac2, phone},
         std::nullopt, 0, View{View::Window{K::mac, "h-9", std::nullopt}}},
        {"travel from and to here", travelingState(travel(K::mac, "mac-1", K::mac, "mac-1")), "mac-1",
         K::mac, {}, std::nullopt, 0, View{View::Here{false}}},
        {"leaving", travelingState(travel(K::mac, "mac-1", K::iphone, std::nullopt)), "mac-1", K::mac, {},
         std::nullopt, 0, View{View::Leaving{K::iphone, PetTravelReason::call, std::nullopt}}},
        {"incoming", travelingState(travel(K::watch, "watch-1", K::mac, "mac-1")), "mac-1", K::mac, {},
         std::nullopt, 0, View{View::Incoming{K::watch, PetTravelReason::call, "watch-1"}}},
        {"incoming with departure pending", departing(travel(K::iphone, "phone-1", K::mac, "mac-1")),
         "mac-1", K::mac, {}, std::nullopt, 0,
         View{View::InTransitElsewhere{K::iphone, K::mac, std::nullopt, "phone-1", "mac-1"}}},
        {"watch ignores a pending departure", departing(travel(K::iphone, "phone-1", K::watch, "watch-1")),
         "watch-1", K::watch, {}, std::nullopt, 0,
         View{View::Incoming{K::iphone, PetTravelReason::call, "phone-1"}}},
        {"empty destination id falls back to the kind",
         travelingState(travel(K::iphone, "phone-1", K::mac, "")), "mac-1", K::mac, {}, std::nullopt, 0,
         View{View::Incoming{K::iphone, PetTravelReason::call, "phone-1"}}},
        {"travel between others", travelingState(travel(K::iphone, "phone-1", K::watch, "watch-1")), "mac-1",
         K::mac, {}, std::nullopt, 0,
         View{View::InTransitElsewhere{K::iphone, K::watch, std::nullopt, "phone-1", "watch-1"}}},
        {"no holder, lower Mac", noteless, "mac-1", K::mac, {mac1, mac2}, std::nullopt, 0,
         View{View::Here{false}}},
        {"no holder, higher Mac", noteless, "mac-2", K::mac, {mac1, mac2}, std::nullopt, 0,
         View{View::Window{K::mac, "mac-1", std::nullopt}}},
        {"no holder, no Mac listed, lowest device", noteless, "phone-1", K::iphone, {phone, watch},
         std::nullopt, 0, View{View::Here{false}}},
        {"no holder, no Mac listed, other device", noteless, "watch-1", K::watch, {phone, watch},
         std::nullopt, 0, View{View::Window{K::iphone, "phone-1", std::nullopt}}},
        {"no list, local kind", noteless, "mac-1", K::mac, {}, std::nullopt, 0, View{View::Here{false}}},
        {"no list, phone with another home phone", settledState(L::iphone, std::nullopt), "phone-2",
         K::iphone, {}, "phone-1", 0, View{View::Window{K::iphone, std::nullopt, std::nullopt}}},
        {"visiting without record", visitingWithoutRecord(), "mac-1", K::mac, {}, std::nullopt, 0,
         View{View::VisitingFriend{"", std::nullopt}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.localView(c.localId, c.localKind, c.devices, c.homePhone, at(c.nowAfterT0)),
                  c.expected)
            << c.name;
    }
}

// Both ends of the first trip are Macs, so the kind would match either way and only the id can
// tell them apart: mac-1 is the origin and not the destination.
TEST(PresenceModelLocalView, TravelPredicatesCompareIdsBeforeKinds) {
    const PetTravel named = travel(K::mac, "mac-1", K::mac, "mac-2");
    EXPECT_TRUE(named.isComingFrom("mac-1", K::mac));
    EXPECT_FALSE(named.isHeadingTo("mac-1", K::mac));
    EXPECT_TRUE(named.isHeadingTo("mac-2", K::mac));
    // A missing id and an empty one both count as unnamed, and then any device of the right kind
    // matches.
    const PetTravel unnamed = travel(K::watch, std::nullopt, K::iphone, "");
    EXPECT_TRUE(unnamed.isHeadingTo("anything", K::iphone));
    EXPECT_TRUE(unnamed.isComingFrom("anything", K::watch));
    EXPECT_FALSE(unnamed.hasDepartBy());
}

}  // namespace
}  // namespace nappaw
