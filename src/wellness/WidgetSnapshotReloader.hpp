#pragma once
// The skin pick's way into the widget state: the newly picked skin is shown at once, at
// the place the widgets show the pet now.
#include <cstdint>
#include <string_view>

#include "characters/WidgetReloader.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

class WidgetSnapshotReloader final : public WidgetReloader {
public:
    // The context outlives this object; the records live in its app-group store.
    explicit WidgetSnapshotReloader(const WidgetContext& context) : context_(context) {}

    void showPickedSkin(std::string_view resolvedSkinID, std::int64_t nowEpochMillis) override;

private:
    const WidgetContext& context_;
};

}  // namespace nappaw
