#pragma once
// StretchCall: what the stretch windows ask of the world and the hooks through which the
// world tells them about arrivals. The quiet or announced call of the pet (the call itself is
// the commands'), and the four hooks the app installs: whether the windows wait for the pet to
// arrive for a stretch, whether one is open, an arrival that has settled and a wait that ends
// without one. It reaches the world only through WorldHub.
//
// Who calls it: the app's stretch adapter, the tray bridge and the den's panorama
// (callPetOver), the app (installing the hooks), and through stretchCallFamily() the presence
// family (the arrival line asks the two questions, the settled arrival and the cancelled trips
// call the two hooks). Main actor only.
#include <functional>

namespace nappaw {

class WorldHub;

class StretchCall {
public:
    explicit StretchCall(WorldHub& hub);
    ~StretchCall();
    StretchCall(const StretchCall&) = delete;
    StretchCall& operator=(const StretchCall&) = delete;

    // Calls the pet over; announce false: no line when it is already here and no call cue.
    // A pet at a friend's says so either way and stays.
    void callPetOver(bool announce);

    // Installed by the app: whether the stretch windows wait for the pet to arrive for a
    // stretch (the arrival line then says so). Empty: never.
    std::function<bool()> isAwaitingArrivalForStretch;
    // Installed by the app: a stretch window is open (it then shows an arrival itself).
    // Empty: never.
    std::function<bool()> isStretchWindowOpen;
    // Installed by the stretch windows: called once an arrival on this computer has settled
    // (after the arrival line). Empty: nothing.
    std::function<void()> onArrivalSettled;
    // Installed by the app: the stretch windows stop waiting for an arriving pet (the pet is
    // taken away while it walks in, leaves this computer or its trip timed out). Empty: nothing.
    std::function<void()> onStretchArrivalCancelled;

    // The two questions as the presence family asks them.
    bool awaitingArrivalForStretch() const { return isAwaitingArrivalForStretch && isAwaitingArrivalForStretch(); }
    bool stretchWindowOpen() const { return isStretchWindowOpen && isStretchWindowOpen(); }
    // The world's calls of the two hooks; each hook may clear or replace itself meanwhile.
    void arrivalDidSettle();
    void cancelStretchArrivalWait();

private:
    WorldHub& hub_;
};

}  // namespace nappaw
