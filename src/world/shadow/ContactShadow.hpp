#pragma once
// The contact shadow under the pet's feet: the surface it stands on gives the target, sized by
// the playing clip's foot span; the drawn shadow eases toward it frame by frame and snaps on a
// far jump. The family owns the easing filter; the published shadow the views draw stays the
// world's, set through WorldHub. Positions are canvas points, times seconds.
//
// Who calls it: the motion loop (one update a frame, and whether the loop may stop), the falls
// and the window falls (an update on landing), the start, the clip direction, the stretch
// arrival and presence's stay (a restart or an update at a new spot) and the root view (what
// it draws). Main actor only.
#include <optional>

#include "world/DynamicContactShadow.hpp"
#include "world/SmoothShadowFilter.hpp"

namespace nappaw {

class WorldHub;

class ContactShadow {
public:
    explicit ContactShadow(WorldHub& hub);
    ContactShadow(const ContactShadow&) = delete;
    ContactShadow& operator=(const ContactShadow&) = delete;

    // Where the shadow belongs now; none while the pet touches no surface (airborne included).
    std::optional<DynamicContactShadow::Sample> contactShadowTarget() const;
    bool isContactShadowAirborne() const;
    // The drawn shadow eased toward its target over dt seconds (the no-argument form steps
    // 1/60 s); settled once it has caught up.
    void updateContactShadow();
    void updateContactShadow(double dt);
    bool isContactShadowSettled() const;
    // The shadow starts afresh under the pet rather than gliding from its last spot: at once
    // (restartContactShadow) or with the next update (forgetContactShadow).
    void restartContactShadow();
    void forgetContactShadow();
    // What the root view draws.
    std::optional<DynamicContactShadow::Sample> contactShadowSample() const;
    const SmoothShadowFilter& contactShadowFilter() const { return contactShadowFilter_; }

private:
    WorldHub& hub_;
    SmoothShadowFilter contactShadowFilter_;
};

}  // namespace nappaw
