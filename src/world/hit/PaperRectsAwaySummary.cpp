// What the playground's away note says: where the shared pet is, in words. (The overlays'
// places and the records of the drawn rectangles are in PaperRects.cpp.)
#include <algorithm>
#include <cmath>

#include "base/Calendar.hpp"
#include "base/Text.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/WorldHub.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

PlaygroundAwaySummary PaperRects::awaySummary() const {
    PlaygroundAwaySummary::Inputs in = hub_.presenceFamily().treeCardPresenceStatus();
    const LocalPetView& view = in.localView;
    // The store words the note and the place; a presence without those texts (the stand-in
    // of a world on its own) gets them from the local view.
    if (in.awayNoteText.empty()) {
        if (const auto* visiting = view.as<LocalPetView::VisitingFriend>()) {
            in.awayNoteText = localized("去%@家了。", "离开纸条：宠物去了某位好友家串门");
            const auto at = in.awayNoteText.find("%@");
            if (at != std::string::npos) in.awayNoteText.replace(at, 2, visiting->friendName);
        } else {
            in.awayNoteText = localized("马上到猫爬架。", "离开纸条：宠物正在回电脑猫爬架的路上");
        }
    }
    if (in.locationLabel.empty()) {
        in.locationLabel = view.is<LocalPetView::VisitingFriend>() ? localized("串门", "宠物位置标签：正在朋友家串门")
                                                                   : view.placeMarkLabel(PetDeviceKind::mac);
    }
    return PlaygroundAwaySummary::make(in, Calendar::system());
}

}  // namespace nappaw
