/*
 * Stands in for a tray icon by keeping each property in a plain member, which the program writes
 * through the StatusItem interface and the test reads back. Clicks go the other way: activate
 * calls the handlers registered with onActivated, synchronously.
 */
#pragma once
// A tray icon held in memory: the test reads what was set and plays the user's clicks.
#include <map>
#include <memory>
#include <vector>

#include "platform/StatusItem.hpp"

namespace nappaw {

class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(bool available = true) : available_(available) {}

    bool available() const override { return available_; }
    std::string unavailableReason() const override { return available_ ? "" : "no tray in this test"; }
    void setIcon(const StatusItemIcon& icon) override;
    void setToolTip(const std::string& text) override { toolTip_ = text; }
    // Ignored while unavailable, so visible() then stays false; the other setters store their
    // value regardless.
    void setVisible(bool visible) override;
    [[nodiscard]] Subscription onActivated(ActivationHandler handler) override;
    std::optional<Rect> iconGeometry() const override { return geometry_; }
    void setMenu(std::vector<StatusItemMenuEntry> entries) override { menu_ = std::move(entries); }
    std::optional<bool> panelIsDark() const override { return panelIsDark_; }

    // Test side.
    void activate(std::optional<Rect> geometry = std::nullopt);
    // Also the position activate reports when it is called without one.
    void setIconGeometry(std::optional<Rect> geometry) { geometry_ = geometry; }
    void setPanelIsDark(std::optional<bool> dark) { panelIsDark_ = dark; }
    const StatusItemIcon& icon() const { return icon_; }
    int iconSetCount() const { return iconSetCount_; }
    const std::string& toolTip() const { return toolTip_; }
    bool visible() const { return visible_; }
    std::size_t handlerCount() const { return handlers_->size(); }
    const std::vector<StatusItemMenuEntry>& menu() const { return menu_; }

private:
    using Handlers = std::map<int, std::shared_ptr<ActivationHandler>>;
    bool available_;
    StatusItemIcon icon_;
    // Counts calls, not changes, so setting an equal icon twice gives 2.
    int iconSetCount_ = 0;
    std::string toolTip_;
    bool visible_ = false;
    std::optional<Rect> geometry_;
    std::vector<StatusItemMenuEntry> menu_;
    std::optional<bool> panelIsDark_;
    // Shared so that subscriptions can hold it weakly and may outlive this object.
    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    // Ids are not reused, so an old subscription cannot remove a newer handler.
    int nextHandler_ = 0;
};

}  // namespace nappaw
