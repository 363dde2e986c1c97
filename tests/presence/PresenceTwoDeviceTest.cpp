// Two devices run the rules on their own copies and exchange states and events the way
// the coordinator does; whatever the order of delivery, they must end on one state.
#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;
using L = PetLocation;
using R = PetTravelReason;
using Notice = PresenceNotice;

struct Device {
    PetPresence presence;

    // What the coordinator does for a call from this device.
    TravelStartResult call(PresenceDate now) {
        if (presence.recallDeparture(R::call, now)) return TravelStartResult::skipped(
            TravelStartResult::SkipReason::of(TravelStartResult::SkipReason::Case::alreadyHere));
        auto result = presence.beginTravel(presence.localDevice.kind, presence.localDevice.deviceId, R::call, now);
        if (result.isStarted()) {
            presence.freshCallUntil = now.plusSeconds(PetPresence::kFreshCallWindowSeconds);
            presence.retriedFreshCall = false;
        }
        return result;
    }

    // A state and the events from another device, as a sync delivers them.
    std::vector<PresenceNotice> receive(const Device& other, PresenceDate now) {
        presence.eventLog.merging(other.presence.eventLog.events, PetEventLog::PendingMarking::leaveUnmarked);
        return presence.applyRemoteState(other.presence.state, now);
    }
};

Device makeDevice(RegisteredDevice self, const std::vector<RegisteredDevice>& account) {
    Device d;
    d.presence.localDevice = self;
    d.presence.registry.devices = account;
    d.presence.registry.sortByActivity();
    d.presence.state.activeSkinId = "builtin.77art";
    d.presence.state.location = L::iphone;
    return d;
}

std::vector<std::string> eventIds(const PetPresence& p) {
    std::vector<std::string> ids;
    for (const auto& e : p.eventLog.events) ids.push_back(e.id);
    return ids;
}

TEST(PresenceModelTwoDevices, CallTravelArrivalAndAConflictConverge) {
    const auto macRecord = device("mac-1", K::mac, 0, 800);
    const auto phoneRecord = device("phone-1", K::iphone, 0, 800);
    const auto watchRecord = device("watch-1", K::watch, 0, 0);
    const std::vector account = {macRecord, phoneRecord, watchRecord};
    Device mac = makeDevice(macRecord, account);
    Device phone = makeDevice(phoneRecord, account);

    // The phone takes the never-placed pet; the Mac learns it.
    ASSERT_TRUE(phone.presence.placeInitialHolder(PetPresence::PhonelessAdoption::wait, at(0)));
    EXPECT_FALSE(mac.presence.placeInitialHolder(PetPresence::PhonelessAdoption::adopt, at(0)));
    EXPECT_TRUE(mac.receive(phone, at(0.5)).empty());
    EXPECT_EQ(mac.presence.state, phone.presence.state);

    // The Mac calls the pet; the phone sees it leave.
    ASSERT_TRUE(mac.call(at(10)).isStarted());
    EXPECT_EQ(phone.receive(mac, at(10.2)), (std::vector{Notice{Notice::LeftHere{K::mac, R::call}}}));

    // It arrives on the Mac; the phone keeps quiet about a pet it already saw leave.
    EXPECT_EQ(mac.presence.arriveHere(at(12), PetPresence::DepartureGate::honour),
              (Notice{Notice::ArrivedHere{K::iphone, R::call}}));
    EXPECT_FALSE(mac.presence.freshCallUntil.has_value());
    EXPECT_TRUE(phone.receive(mac, at(12.1)).empty());
    EXPECT_EQ(mac.presence.state, phone.presence.state);
    const std::int64_t settledVersion = mac.presence.state.version;
    const PetState settled = mac.presence.state;

    // Later, at the same moment: the phone's user picks it up (a follow claim) while the
    // Mac sends it to the watch for a reminder and changes its skin.
    const PresenceDate now = at(400);
    const auto claim = phone.presence.reportActivity(PresenceActivitySignal{PresenceActivitySignal::Interaction{}}, now);
    ASSERT_TRUE(claim && claim->isStarted());
    ASSERT_TRUE(mac.presence.sendToWatchForReminder(std::nullopt, now).isStarted());
    mac.presence.setSkin("builtin.11art", now);
    EXPECT_EQ(mac.presence.state.version, settledVersion + 1);
    EXPECT_EQ(phone.presence.state.version, settledVersion + 1);

    // Each merges the other's state: the place goes to the greater writer ("phone-1"), the
    // skin to the Mac's later stamp, on both devices.
    const Device macBefore = mac;
    const Device phoneBefore = phone;
    const auto macNotices = mac.receive(phoneBefore, now.plusSeconds(0.3));
    const auto phoneNotices = phone.receive(macBefore, now.plusSeconds(0.3));
    EXPECT_EQ(mac.presence.state, phone.presence.state);
    EXPECT_EQ(mac.presence.state.travel->to, K::iphone);
    EXPECT_EQ(mac.presence.state.activeSkinId, "builtin.11art");
    // The Mac still sees its pet leave, now towards the phone; only the phone learns a skin.
    EXPECT_TRUE(macNotices.empty());
    EXPECT_EQ(phoneNotices, (std::vector{Notice{Notice::SkinSynced{"builtin.11art"}}}));
    EXPECT_EQ(eventIds(mac.presence), eventIds(phone.presence));

    // A third device that hears both states, in either order, ends on the same state.
    Device watchA = makeDevice(watchRecord, account);
    Device watchB = makeDevice(watchRecord, account);
    watchA.presence.state = watchB.presence.state = settled;
    watchA.receive(macBefore, now.plusSeconds(1));
    watchA.receive(phoneBefore, now.plusSeconds(1));
    watchB.receive(phoneBefore, now.plusSeconds(1));
    watchB.receive(macBefore, now.plusSeconds(1));
    EXPECT_EQ(watchA.presence.state, watchB.presence.state);
    EXPECT_EQ(watchA.presence.state, mac.presence.state);
    EXPECT_EQ(eventIds(watchA.presence), eventIds(watchB.presence));

    // The pet lands on the phone and everyone agrees again.
    EXPECT_TRUE(phone.presence.arriveHere(now.plusSeconds(2), PetPresence::DepartureGate::honour).has_value());
    EXPECT_TRUE(mac.receive(phone, now.plusSeconds(2.5)).empty());
    EXPECT_EQ(mac.presence.state, phone.presence.state);
    EXPECT_EQ(mac.presence.state.location, L::iphone);
    EXPECT_EQ(mac.presence.state.version, settledVersion + 2);
    EXPECT_EQ(eventIds(mac.presence), eventIds(phone.presence));
}

}  // namespace
}  // namespace nappaw
