#include "wellness/WidgetSnapshotReloader.hpp"

#include <string>

#include "wellness/AppGroupSuite.hpp"

namespace nappaw {

void WidgetSnapshotReloader::showPickedSkin(std::string_view resolvedSkinID, std::int64_t nowEpochMillis) {
    Defaults& store = context_.suites.appGroupDefaults();
    // The pet stays where the widgets show it now; only the skin changes.
    const WidgetSnapshot shown = WidgetSnapshot::build(context_, nowEpochMillis, WidgetHost::mac, store);
    WidgetSnapshot::updatePresence(context_, store, nowEpochMillis, false, shown.place, std::nullopt, std::nullopt,
                                   std::string(resolvedSkinID), std::nullopt);
}

}  // namespace nappaw
