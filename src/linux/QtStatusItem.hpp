#pragma once
// The tray icon through Qt: a status-notifier item when a host is on the session bus,
// else Qt's system-tray (XEmbed) fallback. Without either the item is unavailable.
#include <memory>

#include "platform/StatusItem.hpp"

namespace nappaw {

class QtStatusItem final : public StatusItem {
public:
    // Main actor, with a QApplication. Decides availability now.
    QtStatusItem();
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    bool available() const override { return available_; }
    std::string unavailableReason() const override;
    void setIcon(const StatusItemIcon& icon) override;
    void setToolTip(const std::string& text) override;
    void setVisible(bool visible) override;
    [[nodiscard]] Subscription onActivated(ActivationHandler handler) override;
    std::optional<Rect> iconGeometry() const override;
    void setMenu(std::vector<StatusItemMenuEntry> entries) override;
    // The XEmbed tray's foreground colour (_NET_SYSTEM_TRAY_COLORS on the tray manager's
    // window): light text means a dark panel. None for a status-notifier host, which
    // tells no colour, or a tray that sets none.
    std::optional<bool> panelIsDark() const override;

    class Tray;

private:
    bool available_;
    std::unique_ptr<Tray> tray_;
};

}  // namespace nappaw
