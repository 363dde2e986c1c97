#pragma once
// The desktop's colour-scheme preference from the settings portal
// (org.freedesktop.appearance color-scheme), followed through its SettingChanged signal.
// No portal reads as no preference (light).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ColorScheme.hpp"

class QVariant;

namespace nappaw {

class PortalColorScheme final : public ColorScheme {
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    // Main actor, with the Qt event loop running. busAddress empty: the session bus.
    explicit PortalColorScheme(const std::string& busAddress = {});
    ~PortalColorScheme() override;
    PortalColorScheme(const PortalColorScheme&) = delete;
    PortalColorScheme& operator=(const PortalColorScheme&) = delete;

    bool available() const override;
    const Published<ColorSchemePreference>& preference() const override { return value_; }

    // The portal's value (0 none, 1 dark, 2 light), unwrapped from the variants it comes
    // in; nullopt for anything else.
    static std::optional<ColorSchemePreference> decode(const QVariant& value);

    class Watcher;

private:
    Published<ColorSchemePreference> value_{ColorSchemePreference::noPreference};
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace nappaw
