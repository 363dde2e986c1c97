// What the playground's away note says: where the shared pet is, in words. (The overlays'
// places and the records of the drawn rectangles are in PlaygroundWorldPaperRects.cpp.)
#include <algorithm>
#include <cmath>

#include "base/Calendar.hpp"
#include "base/Text.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

PlaygroundAwaySummary PlaygroundWorld::awaySummary() const {
    const LocalPetView view = presence_->localView();
    const PresenceDate date = PresenceDate::fromMillis(services_.runLoop.epochMillis());
    PlaygroundAwaySummary::Inputs in;
    in.localView = view;
    in.followYouEnabled = presence_->followYouEnabled();
    in.isIncomingToThisDevice = presence_->isIncomingToThisDevice();
    in.isWaitingIncoming = isWaitingIncomingBeat_.value();
    in.continuousActiveSeconds = idleMonitor_->continuousActiveSeconds().value();
    in.followCooldownSeconds = remainingFollowHysteresis(date);
    in.now = date;
    // The store's own texts and the shared record come with the presence store; until then
    // the note and the place are worded from the local view.
    if (view.is<LocalPetView::Incoming>()) {
        in.awayNoteText = localized("马上到猫爬架。", "离开纸条：宠物正在回电脑猫爬架的路上");
    } else if (const auto* visiting = view.as<LocalPetView::VisitingFriend>()) {
        in.awayNoteText = localized("去%@家了。", "离开纸条：宠物去了某位好友家串门");
        const auto at = in.awayNoteText.find("%@");
        if (at != std::string::npos) in.awayNoteText.replace(at, 2, visiting->friendName);
    } else {
        in.awayNoteText = localized("马上到猫爬架。", "离开纸条：宠物正在回电脑猫爬架的路上");
    }
    in.locationLabel = view.is<LocalPetView::VisitingFriend>() ? localized("串门", "宠物位置标签：正在朋友家串门")
                                                               : view.placeMarkLabel(PetDeviceKind::mac);
    return PlaygroundAwaySummary::make(in, Calendar::system());
}

}  // namespace nappaw
