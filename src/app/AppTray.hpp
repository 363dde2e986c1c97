#pragma once
// The tray: the menu model over the world and the stores, the status item with the cat's
// head and the popover that opens from it. Without a tray on the
// desktop the popover's content lives in an ordinary window instead, shown at start and
// again whenever the user starts the app a second time.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "den/MacDenCategory.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class AppGroupSuite;
class ColorScheme;
class Defaults;
class MacDirectUpdater;
class MacFishStore;
class MacPresenceStore;
class NotificationCenter;
class PlaygroundWorld;
class ReduceMotionSetting;
class ResourceFolder;
class RunLoop;
class SkinCatalog;
template <typename T>
class Published;

class AppTray {
public:
    struct Services {
        RunLoop& runLoop;
        PlaygroundWorld& world;
        NotificationCenter& notifications;
        const AppGroupSuite& suites;
        const ReduceMotionSetting& reduceMotion;
        Defaults& standardDefaults;
        const SkinCatalog& skins;
        // The chosen skin as shown: resolved, the cat when the chosen one cannot walk.
        std::function<std::string()> effectiveSkinID;
        const ColorScheme& scheme;
        const MacFishStore& fish;
        MacDirectUpdater& updater;
        const MacPresenceStore& presenceStore;
        const ResourceFolder& bundle;
        PaperEnvironment paper;
        // The stretch windows: open one, and whether the pet is still on its way to it.
        std::function<void()> openStretch;
        const Published<bool>* awaitingArrivalForStretch = nullptr;
        // The den at a category (empty: the den is not there yet).
        std::function<void(MacDenCategory)> openDen;
        // The icon's menu: the how-to-play and the desktop settings windows (empty: no entry).
        std::function<void()> openHowToPlay;
        std::function<void()> openDesktopSettings;
        // The first-run welcome is about to show: it stays above every window, so the tray
        // window (without a tray) waits until it closes.
        bool standInWaitsForWelcome = false;
    };

    // Main thread, with a QApplication. Decides at once whether the desktop has a tray.
    explicit AppTray(Services services);
    ~AppTray();
    AppTray(const AppTray&) = delete;
    AppTray& operator=(const AppTray&) = delete;

    // False when the desktop has no tray and the tray window stands in for it.
    bool inTray() const;
    // The user started the app again: without a tray the tray window comes back.
    void reopen();
    // The welcome closed: a tray window that waited for it shows now.
    void welcomeClosed();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace nappaw
