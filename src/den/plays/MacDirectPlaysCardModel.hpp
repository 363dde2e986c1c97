#pragma once
// The desktop plays card below its widget: the six play rows with their texts and
// switches over the shared capabilities, the audio gate, the two permission rows per
// state, the on-demand requests and the poll while the card is shown. It keeps no
// setting: every value is the capabilities' own. Main actor only; no Qt.
#include <functional>
#include <string>
#include <string_view>

#include "base/Published.hpp"

namespace nappaw {

class MacDirectCapabilities;

enum class DirectPlay : int { typingCompanion, uiStepping, desktopIconPlay, progressWatch, audioReact, dockPatrol };
inline constexpr DirectPlay kAllDirectPlays[] = {DirectPlay::typingCompanion, DirectPlay::uiStepping,
                                                 DirectPlay::desktopIconPlay, DirectPlay::progressWatch,
                                                 DirectPlay::audioReact,      DirectPlay::dockPatrol};

enum class DirectPermission : int { accessibility, screenRecording };
inline constexpr DirectPermission kAllDirectPermissions[] = {DirectPermission::accessibility,
                                                             DirectPermission::screenRecording};

struct DirectPlayRowText {
    std::string symbol;
    std::string title;
    std::string subtitle;
};

struct DirectPermissionRowText {
    std::string symbol;
    std::string title;
    std::string detail;
};

class MacDirectPlaysCardModel {
public:
    static constexpr std::string_view kSymbol = "macwindow.on.rectangle";
    // The card's fixed texts, localized.
    static std::string title();             // "官网版桌面玩法与按需权限"
    static std::string badge();             // "官网版"
    static std::string privacyNote();       // "启动时不会自动弹权限窗；…"
    static std::string permissionsTitle();  // "按需系统权限"
    static std::string grantButtonTitle();  // "开启授权"

    // systemAudioAvailable: asked on each appear (none: never available).
    // requestScreenCapture: the system's screen-capture request, answering whether capture
    // is granted now (none: answers what the capabilities hold).
    MacDirectPlaysCardModel(MacDirectCapabilities& capabilities, std::function<bool()> systemAudioAvailable,
                            std::function<bool()> requestScreenCapture = {});

    static DirectPlayRowText rowText(DirectPlay play);
    static DirectPermissionRowText permissionText(DirectPermission permission);

    const Published<bool>& flag(DirectPlay play) const;
    bool isOn(DirectPlay play) const { return flag(play).value(); }
    void setOn(DirectPlay play, bool on);
    // Only the audio switch can be disabled: when the meter has nothing to listen to.
    bool isEnabled(DirectPlay play) const;
    bool isSystemAudioAvailable() const { return systemAudioAvailable_; }

    const Published<bool>& permissionFlag(DirectPermission permission) const;
    bool isGranted(DirectPermission permission) const { return permissionFlag(permission).value(); }
    // "已授权" or "未授权".
    std::string statusText(DirectPermission permission) const;
    // "开启授权" shows while the permission is missing.
    bool showsGrantButton(DirectPermission permission) const { return !isGranted(permission); }
    // The user pressed "开启授权".
    void requestPermission(DirectPermission permission);
    // Publishes the request's answer only when it differs from what is shown.
    void requestScreenRecording();

    // The card came on screen: reads the audio gate afresh and polls the permissions every
    // second (refreshing them at once). Gone: stops the poll.
    void appear();
    void disappear();

private:
    MacDirectCapabilities& capabilities_;
    std::function<bool()> systemAudioProbe_;
    std::function<bool()> requestScreenCapture_;
    bool systemAudioAvailable_ = false;
};

}  // namespace nappaw
