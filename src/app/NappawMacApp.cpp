/*
 * Builds the application as one object graph. A single Parts struct holds the stores, platform
 * backends and window owners; the constructor then makes the pieces that need the world and joins
 * them through callbacks. Members of Parts are constructed top to bottom and destroyed bottom to
 * top, so their order keeps references valid, and a member that needs a later one reaches it
 * through a lambda that looks it up when called. The desktop panel is shown only when the
 * delegate's launch duties ask for it, after the constructor is through. The destructor cuts
 * callbacks and takes the windows down before it stops the world.
 */
#include "app/NappawMacApp.hpp"

#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "app/AppTestSwitches.hpp"
#include "app/AppFrameLinks.hpp"
#include "app/AppTray.hpp"
#include "app/MacAppDelegate.hpp"
#include "app/PairingLinkDialog.hpp"
#include "app/StoreCloudSyncAccess.hpp"
#include "app/StorePlaygroundPresence.hpp"
#include "app/StretchWorldAdapter.hpp"
#include "app/WorldWellnessAdapters.hpp"
#include "app/X11PanelWindowSystem.hpp"
#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "base/NotificationCenter.hpp"
#include "base/Text.hpp"
#include "base/RandomSource.hpp"
#include "characters/MacGlobalHotKey.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/sync/CloudSyncAccess.hpp"
#include "characters/sync/MacCustomAvatarSync.hpp"
#include "characters/view/BuiltinSkins.hpp"
#include "characters/view/CustomArtSkin.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "desktop/PlaygroundViewNeighbours.hpp"
#include "desktop/shell/PlaygroundCoordinator.hpp"
#include "desktop/shell/PlaygroundDockBounceOverlay.hpp"
#include "desktop/shell/PlaygroundWorldShellBridge.hpp"
#include "desktop/view/PlaygroundDockBounceOverlayWindow.hpp"
#include "desktop/view/PlaygroundPanel.hpp"
#include "desktop/view/PlaygroundRootView.hpp"
#include "desktop/view/PointerMonitorEventFilter.hpp"
#include "desktop/view/QtSilhouetteRasterizer.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "linux/AtspiAccessibilityPermission.hpp"
#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/AtspiScreenReaderSetting.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "linux/FreedesktopNotifications.hpp"
#include "linux/LibsecretStore.hpp"
#include "linux/QtNetworkPath.hpp"
#include "linux/LinuxAttitudeSource.hpp"
#include "linux/LinuxFolders.hpp"
#include "linux/LinuxSessionWatch.hpp"
#include "linux/LinuxTrackpadHaptics.hpp"
#include "linux/GlibcHeapRelease.hpp"
#include "linux/PowerProfilesPowerMode.hpp"
#include "linux/PulseSystemAudioCapture.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtWebSocketClient.hpp"
#include "linux/HostnamedHostName.hpp"
#include "linux/AvahiServiceDiscovery.hpp"
#include "linux/QtStreamSockets.hpp"
#include "linux/QtLocalNetworks.hpp"
#include "den/settings/devices/view/MacDevicesQRPairingSheet.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/coordinator/WatchRouter.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "linux/QtStageImageLoader.hpp"
#include "stage/CachedMovieService.hpp"
#include "linux/X11GlobalHotKeys.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11InputActivitySource.hpp"
#include "linux/X11ScreenSliceSource.hpp"
#include "linux/X11PointerState.hpp"
#include "linux/X11ReduceMotionSetting.hpp"
#include "linux/X11ScreenList.hpp"
#include "linux/X11ScreenProbes.hpp"
#include "linux/X11SystemIdle.hpp"
#include "linux/X11WandInputSource.hpp"
#include "linux/X11WindowList.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "paper/PaperFeedback.hpp"
#include "platform/ApplicationSupport.hpp"
#include "platform/HeapReleaseSchedule.hpp"
#include "platform/ResourceFolder.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropImageCache.hpp"
#include "props/view/MacPropPictures.hpp"
#include "server/FriendsConfig.hpp"
#include "server/MetricsClient.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/MacStretchSession.hpp"
#include "stretch/view/MacStretchWindows.hpp"
#include "stretch/view/QtFollowFrameDecoder.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "den/MacDenWindowController.hpp"
#include "den/MacDockActivationCoordinator.hpp"
#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/shelves/view/MacFishStoreRedeemWallet.hpp"
#include "den/shelves/view/MacInlineRedeemStrip.hpp"
#include "den/today/WorldDenTodayActions.hpp"
#include "den/today/view/MacDenTodayView.hpp"
#include "den/view/MacDenKitSections.hpp"
#include "festivals/FestivalClock.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "fish/view/FishUseFurniture.hpp"
#include "fish/view/MacFishStoreProfileSource.hpp"
#include "den/plays/view/MacSettingsWindowView.hpp"
#include "den/settings/desk/PlaygroundDeskOwners.hpp"
#include "den/settings/erase/MacPresenceStoreErase.hpp"
#include "den/settings/erase/view/MacAccountDeletionRowView.hpp"
#include "den/windows/MacHowToPlay.hpp"
#include "den/windows/MacSceneRegistry.hpp"
#include "den/windows/view/HowToPlayWindowView.hpp"
#include "den/windows/view/MacAboutWindowController.hpp"
#include "den/windows/view/MacSceneWindows.hpp"
#include "den/settings/desk/view/MacDenDeskSection.hpp"
#include "den/settings/general/DenWebAddresses.hpp"
#include "onboarding/OnboardingFooter.hpp"
#include "onboarding/view/MacOnboardingWindowController.hpp"
#include "den/settings/general/view/MacDenGeneralMakers.hpp"
#include "den/settings/more/view/MacDenMoreSection.hpp"
#include "den/settings/devices/MacPresenceStoreDevices.hpp"
#include "linux/QtClipboard.hpp"
#include "den/view/MacDenWindow.hpp"
#include "den/view/QtAppWindowList.hpp"
#include "linux/PortalColorScheme.hpp"
#include "linux/UnavailableAppPresence.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "menubar/icon/SkinCatalogDockPets.hpp"
#include "menubar/icon/view/QtDockIconArtist.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "updater/qt/FileManagerShower.hpp"
#include "updater/qt/QtInstallerTransfer.hpp"
#include "fish/MacFishStore.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "linux/XdgAutostartLoginItem.hpp"
#include "world/MacHapticPreferences.hpp"
#include "world/MacHapticCue.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/commands/Commands.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/props/TreeBall.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/wand/WandChase.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetSnapshotReloader.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "world/props/Props.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

// The first of the user's preferred languages as a tag ("zh-CN"): the display language chosen
// in the settings, else the desktop's. Empty when none is known.
std::string firstPreferredLanguageTag(const Defaults& standard) {
    // Qt's languages are one of three sources, with the stored setting and the LANGUAGE variable;
    // preferredLanguages puts them in order. They are read again on each call, so a choice made in
    // the settings shows in the next answer.
    std::vector<std::string> system;
    for (const QString& language : QLocale::system().uiLanguages()) system.push_back(language.toStdString());
    // getenv answers null for an unset variable, and a string_view must not be made from null,
    // hence the optional. A variable set to nothing still arrives as a present but empty value, so
    // the two cases stay distinct.
    const char* variable = std::getenv("LANGUAGE");
    const auto languages =
        preferredLanguages(standard, variable ? std::optional<std::string_view>(variable) : std::nullopt, system);
    return languages.empty() ? std::string() : languages.front();
}

// The screens as the screen-slice capture sees them: desktop points, and the device pixel
// of each one's top-left corner (Qt keeps a screen's corner where its pixels put it and
// scales around it) with its pixel ratio.
std::vector<SliceDisplay> qtSliceDisplays() {
    // A screen whose geometry is 1280 x 720 at (1920, 0) with ratio 2 gives that frame in points,
    // pixelOrigin (1920, 0) and pixelsPerPoint 2. The point x = 2020 is then pixel 1920 + 100 x 2
    // = 2120; scaling the whole coordinate would give 4040. The list is built afresh on each call,
    // so a changed screen layout is picked up.
    std::vector<SliceDisplay> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        displays.push_back(SliceDisplay{.frame = Rect(frame.x(), frame.y(), frame.width(), frame.height()),
                                        .pixelOrigin = Point{static_cast<double>(frame.x()), static_cast<double>(frame.y())},
                                        .pixelsPerPoint = screen->devicePixelRatio()});
    }
    return displays;
}

// Without the test switch the scanner gets a default-made TimeBudgets, so its normal limits stay
// defined in one place, with the type. With the switch the three budgets are two seconds each.
MacAXDesktopScanner::TimeBudgets desktopScanBudgets(const AppTestSwitches& switches) {
    if (!switches.scanTimeWide) return {};
    constexpr double kWideSeconds = 2;
    return {.desktopIconsSeconds = kWideSeconds, .windowSurfacesSeconds = kWideSeconds, .progressBarsSeconds = kWideSeconds};
}

// Tries the located folder first, which takes the test switch's folder into account, and otherwise
// falls back to a path it does not check for existence. The result is therefore a place to look,
// not a promise that resources are there. Each outcome is logged, since a pet without art is
// otherwise hard to explain.
std::filesystem::path resourceRoot(const AppTestSwitches& switches) {
    if (auto found = locateResourceFolder(switches.resourceFolder)) {
        logLine("lumaro: resources in " + found->string());
        return *found;
    }
    logLine("lumaro: no resource folder found; the pet has no clips or art");
    // Only where the app is installed or built is ever looked at, never the current folder.
    std::error_code error;
    // The error_code overload reports failure instead of throwing, so an unreadable link leads on
    // to the system path. For a program at /opt/demo/bin/app the answer is
    // /opt/demo/bin/resources. The absolute check keeps a relative target from being resolved
    // against the current folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && exe.is_absolute()) return exe.parent_path() / "resources";
    return std::filesystem::path("/usr/share/lumaro/resources");
}

// The standard suite, or an in-memory one when the configuration folder cannot be used.
std::unique_ptr<Defaults> openStandardDefaults() {
    // The result is never null, so callers dereference it without a test. With the in-memory suite
    // the app runs as usual, but settings last only as long as the process.
    if (auto suite = openDefaultsSuite("standard")) return suite;
    return std::make_unique<MemoryDefaults>();
}

// What the playground's gestures and menus ask of the furniture: the world's own operations;
// the stretch window and the den.
class WorldPlaygroundNeighbours final : public PlaygroundViewNeighbours {
public:
    // Either callback may be empty, in which case the matching request does nothing. The world is
    // only borrowed, so this object has to go before it; Parts declares it after the world for
    // that reason.
    WorldPlaygroundNeighbours(PlaygroundWorld& world, std::function<void()> openStretch,
                              std::function<void(MacDenCategory)> showDen)
        : world_(world), openStretch_(std::move(openStretch)), showDen_(std::move(showDen)) {}

    void openStretch() override {
        if (openStretch_) openStretch_();
    }
    void showDen(MacDenCategory category) override {
        if (showDen_) showDen_(category);
    }

    std::vector<MacPropPlacement> propPlacements() const override { return world_.propsFamily().propPlacements(); }
    std::map<std::string, OccupiedPropWiggleTransform> propWiggleTransforms() const override {
        return world_.treeBallFamily().propWiggleTransforms().value();
    }
    void propDragChanged(const std::string& id, Size translation) override {
        world_.propsFamily().propDragChanged(id, translation.width, translation.height);
    }
    void propDragEnded(bool fromGesture) override { world_.propsFamily().propDragEnded(fromGesture); }
    void equipFurniture(std::optional<std::string> itemID) override {
        // The view points into the itemID parameter and is good only for the length of this call.
        // An absent id is passed on as absent rather than as an empty string, so equipMat can tell
        // "no mat" from a mat's name.
        world_.propsFamily().equipMat(itemID ? std::optional<std::string_view>(*itemID) : std::nullopt);
    }
    void toggleAccessory(const std::string& id) override { world_.propsFamily().toggleAccessory(id); }
    void furnitureDragChanged(Size translation) override {
        world_.propsFamily().furnitureDragChanged(translation.width, translation.height);
    }
    void furnitureDragEnded(bool fromGesture) override { world_.propsFamily().furnitureDragEnded(fromGesture); }
    void endFurnitureDrag() override { world_.propsFamily().endFurnitureDrag(); }
    // The names differ across the border: what the views call brushing the ball is a press for the
    // ball family. The bool comes straight from the world, so the gesture code learns its verdict.
    bool brushTreeBall(Point start) override { return world_.treeBallFamily().pressTreeBall(start); }
    bool tapTreeBall(bool alreadyFlicked, Point at) override { return world_.treeBallFamily().tapTreeBall(alreadyFlicked, at); }

private:
    // Borrowed. The lambdas beside it are owned, but they reach into the application's parts, so
    // they too are usable only while those live.
    PlaygroundWorld& world_;
    std::function<void()> openStretch_;
    std::function<void(MacDenCategory)> showDen_;
};

}  // namespace

// Everything the application owns, at one fixed heap address: the lambdas in the member
// initialisers capture this, so a Parts must never be copied or moved elsewhere. Order matters
// when adding a member. One that takes a reference or pointer to another goes below it, and is
// then destroyed before it. A lambda may name a later member, but must not be called until
// construction is over.
struct NappawMacApp::Parts {
    Parts(RunLoop& loop, AppRelauncher* appRelauncher) : runLoop(loop), relauncher(appRelauncher) {}

    RunLoop& runLoop;
    // Borrowed from the caller like the run loop, and handed on to the language manager; both have
    // to outlive this object.
    AppRelauncher* relauncher;

    // Stores and resources.
    // What the end-to-end scenarios set (nothing outside the app's test build).
    const AppTestSwitches switches = readAppTestSwitches();
    // The server every client talks to: the build's, or a test build's switch.
    const FriendsConfig serverConfig{switches.serverBaseURL ? FriendsConfig::baseURLFromSetting(*switches.serverBaseURL)
                                                            : FriendsConfig::defaultBaseURL(),
                                     "production"};
    // Depends on switches being read already, since a test may name the folder. Many members below
    // keep a reference to this one object.
    DirectoryResourceFolder resources{resourceRoot(switches)};
    // Dozens of members and windows keep a raw pointer or reference to the suite behind this
    // pointer. It is set once here and must not be reset or replaced while Parts lives.
    std::unique_ptr<Defaults> standardDefaults = openStandardDefaults();
    // The display language chosen in the settings (it takes effect at the next start).
    MacLanguageManager language{{.standard = *standardDefaults, .runLoop = runLoop, .relauncher = relauncher}};
    // The suite shared with the app's other processes; the standard suite stands in
    // without one.
    AppGroupSuite appGroup = AppGroupSuite::openForThisBuild(*standardDefaults);
    NotificationCenter notifications;
    MacMotionParamsStore params{&resources, &notifications, nullptr, &runLoop};
    // One cache for two readers: the presence store lists a skin's clip ids from it and the world
    // plays from it, so both speak of the same clips.
    Diz77ClipCatalogCache catalogs{&resources};
    // The furniture styles, merged with the bundle's prop definitions on first use.
    MacPropCatalog propCatalog{resources.root()};
    // Whether a prop picture can be shown, each bundle picture loaded once per process.
    MacPropImageCache propImages{macPropImageLoader(resources)};
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet fallbackNotes;
    std::shared_ptr<const ArtImageLibrary> images = std::make_shared<ArtImageLibrary>(resources);
    // The widgets' data in the app-group suite; no desktop shows timelines, so reloads go
    // nowhere.
    UnavailableWidgetTimelineCenter widgetTimelines;
    // The widget context and the fish wallet are given this same coordinator, so reloads asked for
    // by either pass through one place.
    WidgetReloadCoordinator widgetReloads{appGroup, runLoop, widgetTimelines};
    WidgetContext widgetContext{appGroup, Calendar::system(), widgetReloads};
    WidgetSnapshotReloader widgets{widgetContext};
    // The skin catalogue and the custom avatars need each other. The catalogue is made first, with
    // the built-in skins alone; the avatar store below picks skins through it, and the
    // application's constructor closes the circle by handing it customSkins. Until then it knows
    // no custom skin.
    SkinCatalog skins{makeBuiltinSkins(images), *standardDefaults, appGroup.ownSuite(), notifications, widgets, runLoop};
    QtStillImageDecoder stillDecoder;
    CustomAvatarStore avatarStore{{.runLoop = runLoop,
                                   .notifications = notifications,
                                   .standardDefaults = *standardDefaults,
                                   .appGroupDefaults = appGroup.ownSuite(),
                                   .imageDecoder = &stillDecoder,
                                   .pickSkin = [this](std::string_view id) { skins.pick(id); }},
                                  CustomAvatarStore::defaultRootFolder(
                                      DirectoryApplicationSupport(applicationSupportPath()))};
    CustomAvatarSkins customSkins{avatarStore};

    // The shared pet's presence: the network it syncs over, the keyring of its keys, this
    // computer's name, and the store that owns the coordinator and the same-network peer.
    QtHttpTransport http{runLoop};
    // Shared by the presence store and the fish wallet, which both keep their secrets through it;
    // it stands above them so that it outlives both.
    LibsecretStore keyring;
    HostnamedHostName hostName;
    QtWebSocketClient presenceSockets{runLoop};
    AvahiServiceDiscovery serviceDiscovery{runLoop};
    QtStreamSockets streamSockets{runLoop};
    QtLocalNetworks localNetworks;
    WatchRouter watchRouter;
    // Several of these callbacks name fish and avatarSync, which are declared further down. They
    // may run only once Parts is complete, so the store must not call them from its constructor.
    // The same holds on the way out: the wallet and the avatar sync are destroyed before this
    // store, so its destructor must not call them either.
    MacPresenceStore presenceStore{MacPresenceStore::Services{
        .runLoop = runLoop,
        .notifications = notifications,
        .webSockets = presenceSockets,
        .widgets = widgetContext,
        .hostName = &hostName,
        .storageDirectory = applicationSupportPath(),
        .router = &watchRouter,
        .resolveSkinID = [this](std::string_view id) { return skins.resolvedSkinID(id); },
        .skinClipIDs =
            [this](std::string_view id) {
                // Just the keys of the clip map are handed out, as strings of the caller's own, so
                // the answer does not depend on how long the catalogue stays cached.
                std::vector<std::string> ids;
                for (const auto& entry : catalogs.catalog(id)->manifest.clipsByID) ids.push_back(entry.first);
                return ids;
            },
        .secrets = &keyring,
        .http = &http,
        .discovery = &serviceDiscovery,
        .sockets = &streamSockets,
        .localNetworks = &localNetworks,
        .productionConfig = [this] { return serverConfig; },
        .fishIsOffline = [this] { return fish.isOffline().value(); },
        .fishStart = [this] { fish.start(); },
        .fishSync = [this](bool flushOutbox, bool settle,
                           std::function<void()> done) { fish.sync(flushOutbox, settle, std::move(done)); },
        .fishResetForAccountDeletion = [this] { fish.resetForAccountDeletion(); },
        .avatarSync = [this](std::function<void()> done) { avatarSync.sync(std::move(done)); },
        .reportDrinkGoalReached =
            [this](PresenceDate at, const Calendar& calendar) {
                // The wallet counts time in seconds since 1970 while other callers here start from
                // milliseconds. This date already carries seconds, so it is passed on without a
                // division.
                fish.reportDrinkGoalReached(at.secondsSince1970, calendar);
            }}};
    // The world's view of it.
    StorePlaygroundPresence playgroundPresence{presenceStore, runLoop};
    // The fish wallet: facts earned here, the server's state, spending. The network path
    // is NetworkManager's verdict as Qt reads it.
    QtNetworkPath networkPath;
    // The other half of the pair with the presence store. The wallet asks that store whether cloud
    // sync is paused, and the store starts, syncs and resets the wallet. Here the store already
    // exists; metrics does not yet, so trackAhaReached may fire only after construction.
    MacFishStore fish{MacFishStore::Services{
        .runLoop = runLoop,
        .suites = appGroup,
        .appGroupNameConfigured = appGroupSuiteName().has_value(),
        .networkPath = &networkPath,
        .secrets = &keyring,
        .http = &http,
        .productionConfig = [this] { return serverConfig; },
        .isCloudSyncPaused = [this] { return presenceStore.isCloudSyncPaused(); },
        .widgetReloads = &widgetReloads,
        .trackAhaReached = [this](std::string_view aha) { metrics.trackAhaReached(aha); },
        .resolveSkinID = [this](std::string_view id) { return skins.resolvedSkinID(id); }}};

    // The desktop's services.
    FfmpegMovieService ffmpegMovies{runLoop};
    // Short clips that come again are decoded once and then shown from memory.
    CachedMovieService movies{runLoop, ffmpegMovies};
    // The frames decoded and packed for it free memory in pieces of every size: once a minute
    // the allocator's free pages go back to the system.
    GlibcHeapRelease heap;
    HeapReleaseSchedule heapRelease{runLoop, heap};
    QtStageImageLoader imageLoader{runLoop};
    // Dereferenced when the world is made, which keeps a reference to the generator; like the
    // standard suite it is set once and stays.
    std::unique_ptr<RandomSource> random = makeSystemRandom();
    X11ReduceMotionSetting reduceMotion{runLoop};
    X11SystemIdle systemIdle;
    PowerProfilesPowerMode powerMode;  // the system bus's power-profiles-daemon
    X11GlobalHotKeys hotKeyBackend{runLoop};
    MacGlobalHotKeyRegistry hotKeys{hotKeyBackend, runLoop};
    // The world's space is the screens' points; each X backend converts the root pixels it
    // reads with the screens' pixel ratios.
    X11ScreenList screens;
    X11PointerState pointer{{}, screens.pixelSpace()};
    // How much the user types and uses the mouse (counts and times only), for the typing companion.
    X11InputActivitySource inputActivity{runLoop};
    X11WindowList windows{runLoop, {}, screens.pixelSpace()};  // also follows the current desktop ("Space changed")
    // The festival decor's shared state: the season, a card's preview, the front window's top.
    MacFestivalOverlayState festivalOverlay{MacFestivalOverlayServices{
        .loop = &runLoop, .calendar = Calendar::system(), .windows = &windows, .ownPID = static_cast<std::int32_t>(::getpid()),
        .followsCalendar = !switches.festivalCalendarOff}};
    // The festival decor's frames on the desktop: only while it shows and motion is not reduced.
    FestivalClock festivalClock{runLoop, festivalOverlay, reduceMotion};
    // Above screenProbes on purpose: the probes keep a pointer to it.
    LinuxSessionWatch sessionWatch;  // screen locker (session bus), logind (system bus)
    X11ScreenProbes screenProbes{runLoop, screens, windows, &sessionWatch};
    // Other applications' pages as their accessibility trees show them (AT-SPI, on its own
    // thread); declared before the scanner and the world that read it.
    AtspiAccessibilityTree accessibilityTree{AtspiAccessibilityTree::Options{
        .pixelSpace = screens.pixelSpace(),
        .frontmostPID = [this] { return screenProbes.frontmostPID(); },
        // The desktop's icons live in the program that owns the desktop-type window.
        .desktopWindow = [this]() -> std::optional<AccessibleDesktop> {
            // Off-screen windows and desktop elements are both let in, because a normal listing
            // may leave out the very window sought here. Titles are not used, so their reading is
            // skipped. A list that cannot be read gives no desktop, the same answer as a list
            // without one.
            const auto list = windows.windows(
                WindowListOptions{.onscreenOnly = false, .excludeDesktopElements = false, .excludeOwnerPID = std::nullopt, .text = WindowText::skip});
            if (!list) return std::nullopt;
            for (const DesktopWindow& w : *list) {
                // The first desktop-type window with a known owner wins. A window whose process id
                // is unknown (zero) is passed over and the search goes on, since the id is what
                // leads to the program's accessibility tree.
                if (w.kind == DesktopWindowKind::desktop && w.ownerPID > 0) return AccessibleDesktop{w.ownerPID, w.bounds};
            }
            return std::nullopt;
        }}};
    // How the user sits at the computer, and when the stand and drink reminders are due.
    MacIdleMonitor idleMonitor{MacIdleMonitor::Services{.loop = runLoop,
                                                        .idle = systemIdle,
                                                        .probes = &screenProbes,
                                                        .suites = &appGroup,
                                                        .calendar = Calendar::system(),
                                                        .reminderMinuteSeconds =
                                                            switches.reminderMinuteSeconds.value_or(60)}};
    // The reminders as desktop notifications with buttons.
    FreedesktopNotifications desktopNotifications;
    MacNotificationManager reminderNotifications{runLoop, desktopNotifications, standardDefaults.get(),
                                                 &appGroup.appGroupDefaults(),
                                                 QGuiApplication::applicationDisplayName().toStdString()};
    X11GlobalPointerMonitor globalPointer{runLoop, {}, static_cast<std::int32_t>(::getpid()), screens.pixelSpace()};
    // The wand toy's and the pet's eyes' view of the keyboard and pointer.
    X11WandInputSource wandSource{pointer, globalPointer};
    WandInputMonitor wandInput{runLoop, &wandSource, standardDefaults.get()};
    X11PanelWindowSystem panelWindowSystem{runLoop};
    // Trackpad cues: Linux gives applications no actuator, so they are felt nowhere.
    LinuxTrackpadHaptics trackpadHaptics;
    MacHapticPlayer haptics{runLoop, standardDefaults.get(), reduceMotion, trackpadHaptics};
    // The strength the settings' chips choose (the player reads it from the same key).
    MacHapticPreferences hapticPreferences{standardDefaults.get(), haptics};
    // The paper controls' feel: nothing on a press, the body tap when a switch flips.
    PaperFeedbackCallbacks paperFeedback{nullptr, [this] { haptics.play(MacHapticCue::bodyTap, true); }};
    // The desktop plays' switches and the system-audio level the pet reacts to.
    // The Accessibility permission is the desktop's assistive-technology switch (AT-SPI).
    AtspiAccessibilityPermission accessibilityPermission{isX11DesktopSession()};
    MacDirectCapabilities directCapabilities{standardDefaults.get(), &accessibilityPermission, &runLoop};
    // The web play's reading of the page in front, and its small screen pictures (its own X
    // connection and thread; pictures stay in memory). The pet is never in a picture: a
    // window is read without the panel over it, the screen itself only where nothing of ours
    // is painted.
    MacWebElementScanner webScanner{runLoop, accessibilityTree, windows, accessibilityPermission,
                                    static_cast<std::int32_t>(::getpid())};
    // The interface stepping's reading of other windows' controls and rows, the desktop's
    // icons and the text caret (on the same accessibility thread).
    MacAXDesktopScanner desktopScanner{runLoop, accessibilityTree, directCapabilities.accessibilityGranted(),
                                       desktopScanBudgets(switches)};
    X11ScreenSliceSource sliceSource{runLoop, {}, static_cast<int>(::getpid())};
    MacScreenSliceCapturer sliceCapturer{
        runLoop, sliceSource,
        MacScreenSliceCapturer::Providers{
            .displays = [] { return qtSliceDisplays(); },
            .ownPaintedRects =
                [this]() -> std::vector<Rect> {
                    // The host is made late in the application's constructor and may have no panel
                    // yet. In both cases nothing of the panel is on the screen, so the empty list
                    // is the true answer. The rectangles are asked for at each capture because the
                    // pet moves.
                    const PlaygroundPanel* panel = panelHost ? panelHost->panel() : nullptr;
                    return panel ? panel->paintedDesktopRects() : std::vector<Rect>{};
                },
            .focusedPasswordRect =
                [this]() -> std::optional<Rect> {
                    // A known place is preferred, since it blocks only the field itself and leaves
                    // the rest of the page readable. Only when the place is missing does the next
                    // test ask whether secure input has the focus at all.
                    if (auto rect = accessibilityTree.focusedSecureFieldRect()) return rect;
                    // A password field whose place is unknown meets every rectangle.
                    if (accessibilityTree.secureInputFocused()) {
                        // Every ordered comparison with NaN is false, so a test that looks for a
                        // gap between two rectangles finds none. For a picture spanning x 500 to
                        // 600, "600 < left" and "500 > right" both fail, and the two count as
                        // meeting. The trick depends on the capturer testing for a gap; a test
                        // that asks for positive overlap would give the opposite answer.
                        const double nan = std::numeric_limits<double>::quiet_NaN();
                        return Rect(nan, nan, nan, nan);
                    }
                    // No password field has the focus, so nothing has to be kept out of the
                    // picture on that account.
                    return std::nullopt;
                }}};
    PulseSystemAudioCapture audioCapture;
    MacSystemAudioMeter audioMeter{audioCapture, [this] { return runLoop.uptimeSeconds(); }};

    // Stretch coaching. No headphone attitude reaches this desktop, so the set is led by the
    // pet; the screen reader flag comes from AT-SPI. One session for every opening.
    LinuxAttitudeSource attitudeSource;
    AtspiScreenReaderSetting screenReader;
    QtFollowFrameDecoder followDecoder{runLoop};

    // The application's icon (the window icon of every window), drawn for the chosen style,
    // pet and the desktop's light or dark scheme.
    PortalColorScheme colorScheme;
    SkinCatalogDockPets dockPets{
        skins, [this](std::string_view id) { return presenceStore.skinSupportsWalking(id); }, &avatarStore};
    QtDockIconArtist dockArtist{resources, &avatarStore};
    QtDockIconTarget dockTarget{lumaroApplicationIcon(resources)};
    MacDockIconManager dockIcons{MacDockIconManager::Services{.standard = *standardDefaults,
                                                              .scheme = colorScheme,
                                                              .notifications = notifications,
                                                              .pets = dockPets,
                                                              .artist = dockArtist,
                                                              .target = dockTarget}};
    // The self-updater: the signed release check, the package's download and its hand-off.
    QtInstallerTransfer updatePackages{runLoop};
    FileManagerShower packageShower;
    // Apart from the callbacks and services, these are values taken once while Parts is built: the
    // version, the addresses, the key, the language and the download folder. A change to any of
    // them during the run is not seen here before the next start.
    MacDirectUpdater updater{MacDirectUpdater::Services{
        .standard = standardDefaults.get(),
        .loop = &runLoop,
        .openURL = openWebPageOrFile,
        .changelogURL = DenWebAddresses::build().changelogLink,
        .appVersion = DenAppVersion::build().version,
        .http = &http,
        .transfer = &updatePackages,
        .showFile = [this](const std::filesystem::path& file) { packageShower.show(file); },
        .releaseServiceURL = UpdaterBuildSettings::build().releaseServiceURL,
        .releasePublicKey = UpdaterBuildSettings::build().releasePublicKey,
        .preferredLanguage = preferredInterfaceLanguage(),
        .downloadFolder = xdgDownloadFolder()}};
    // Launch at login: the desktop's autostart entry.
    XdgAutostartLoginItem loginItem = XdgAutostartLoginItem::forThisProcess();
    // What the onboarding's footers reach: launch at login, the reminder interval, web pages.
    OnboardingFooterServices onboardingFooter{
        .loginItem = &loginItem,
        .widgets = &widgetContext,
        .pushReminderSettings = [this](const ReminderSettings& s) { presenceStore.pushReminderSettings(s); },
        .openURL = openWebPageOrFile,
        .customPetSite = DenWebAddresses::build().siteLink.value_or(""),
        .firstPreferredLanguage = [this] { return firstPreferredLanguageTag(*standardDefaults); }};
    // The first-run onboarding window (made once the world exists).
    std::unique_ptr<MacOnboardingWindowController> onboarding;
    // The app's windows that count as "in use" (the den, the stretch window), and the den.
    UnavailableAppPresence appPresence;
    QtAppWindowList appWindows;
    // The dock coordinator follows which windows are open and asks for the icon through this
    // callback; the force flag is its own decision and is passed through unchanged.
    MacDockActivationCoordinator dock{MacDockActivationCoordinator::Services{
        .runLoop = runLoop,
        .app = appPresence,
        .windows = appWindows,
        .applyDockIcon = [this](bool force) { dockIcons.applyDockIcon(force); }}};
    // The paper kit's surroundings for every paper view of the app.
    PaperEnvironment paperEnvironment{
        .runLoop = &runLoop, .reduceMotion = &reduceMotion, .feedback = &paperFeedback, .bundle = &resources};
    // The erase row's view of the presence store.
    MacPresenceStoreErase erasePresence{presenceStore};
    // The den's in-place redeem strip spends through it; an item's profile page reads it.
    MacFishStoreRedeemWallet redeemWallet{fish};
    MacFishStoreProfileSource fishProfile{fish};
    // The den's devices card over it, and the clipboard its pairing reads.
    MacPresenceStoreDevices devicesPresence{presenceStore};
    QtClipboard clipboard;
    // The den's furniture pictures, each loaded once.
    MacPropPictures denPictures{images};
    // One finished set is reported twice, to different owners: the presence adds it to the day's
    // count, and the wallet receives it as a fact with its source and length. The head motion
    // source is owned by the session, while the decoder and the screen reader flag are borrowed
    // from the members above.
    MacStretchSession stretchSession{
        runLoop,
        std::make_unique<MacHeadMotion>(runLoop, attitudeSource, *standardDefaults),
        resources,
        followDecoder,
        screenReader,
        MacStretchSession::Recorders{
            .recordStretchSet =
                [this](int reps, std::int64_t atMillis) { playgroundPresence.recordStretchSet(reps, atMillis); },
            .recordStretchTogether =
                [this](FishFactSource source, int reps, std::int64_t atMillis, double seconds) {
                    // The session counts in whole milliseconds and the wallet in seconds as a
                    // double. The cast comes before the division: 1500 ms becomes 1.5 s, where an
                    // integer division would give 1.
                    fish.recordStretchTogether(source, reps, static_cast<double>(atMillis) / 1000.0, seconds);
                }}};

    // Network.
    MetricsClient metrics{{.defaults = *standardDefaults,
                           .transport = http,
                           .runLoop = runLoop,
                           .baseURLProvider = [this] { return serverConfig.baseURL; },
                           .appVersion = std::string(MacCustomAvatarSync::currentAppVersion())}};
    StoreCloudSyncAccess cloudAccess{presenceStore};
    // Reads the account through cloudAccess and so through the presence store, not through a copy
    // of its own; the store in turn starts a pass of this sync by its avatarSync callback.
    MacCustomAvatarSync avatarSync{{.runLoop = runLoop,
                                    .session = http,
                                    .store = avatarStore,
                                    .account = cloudAccess,
                                    .baseURL = [this] { return serverConfig.baseURL; }}};

    // Hit silhouettes of the drawn pet and furniture.
    QtSilhouetteRasterizer rasterizer{resources};
    // Works through the rasterizer above and is attached to the world as well as given to the root
    // view, so hit tests and drawing share the same outlines.
    PlaygroundSilhouetteCache silhouettes{rasterizer};

    // From here on most members start empty and are made by the constructor in the order their
    // references need. Callbacks that can run before their target exists, or after it was reset,
    // test for null: panelHost, den and tray are treated so. Other callbacks dereference directly
    // and count on being called only in a finished application.
    std::unique_ptr<MacAppDelegate> delegate;
    // Shared, not unique: the shell bridge and the root view are given this same pointer.
    // Resetting it here would therefore not have to end the world, which is why the destructor
    // stops it explicitly.
    std::shared_ptr<PlaygroundWorld> world;
    std::unique_ptr<WorldStretchAdapter> stretchWorld;
    std::unique_ptr<MacStretchWindows> stretchWindows;
    std::unique_ptr<WorldReminderWiring> reminders;
    std::unique_ptr<PlaygroundViewNeighbours> neighbours;  // outlives the panel's views
    std::unique_ptr<PlaygroundWorldShellBridge> shellWorld;
    std::unique_ptr<PlaygroundPanelQtHost> panelHost;
    std::unique_ptr<PlaygroundPanelCursor> cursor;
    std::shared_ptr<PlaygroundCoordinator> coordinator;
    std::unique_ptr<PointerMonitorEventFilter> localMonitor;
    std::unique_ptr<PlaygroundDockBounceOverlayQtHost> dockBounceHost;
    // Refers to both its host and shellWorld, so it stands below them. The destructor also resets
    // it by hand, ahead of the coordinator.
    std::unique_ptr<PlaygroundDockBounceOverlay> dockBounce;
    PlaygroundRootView* rootView = nullptr;  // owned by the panel
    // The den: its sections (made once the world exists), window factory and controller.
    std::unique_ptr<WorldDenTodayActions> todayActions;
    // The den is a chain of references: the kit uses todayActions, denSections uses the kit,
    // denWindows uses denSections, and the controller uses denWindows. Both the declarations here
    // and the resets in the destructor keep to that order.
    std::unique_ptr<MacDenSectionsKit> denKit;
    std::unique_ptr<MacDenKitSections> denSections;
    // The desk settings' view of the world and the presence store.
    std::unique_ptr<PlaygroundDeskOwners> deskOwners;
    // The About window the den's about row opens, one per process.
    std::function<MacAboutWindowView::Inputs()> aboutInputs;
    std::unique_ptr<MacAboutWindowController> about;
    // The declared window scenes by id (how to play, desktop settings, about); nothing in
    // the app opens one by id.
    std::unique_ptr<PlaygroundHowToPlayWorld> howToPlayWorld;
    std::unique_ptr<MacSceneRegistry> scenes;
    // Holding the subscription is what keeps the full-screen switch connected to the world; the
    // destructor drops it before the world is stopped.
    Subscription autoHideChanges;
    std::unique_ptr<MacDenWindowFactory> denWindows;
    std::unique_ptr<MacDenWindowController> den;
    std::unique_ptr<AppTray> tray;
    Subscription defaultsChanges;
    // True while an icon refresh for changed settings is waiting in the run loop. It lets any
    // number of writes in one turn share a single refresh.
    bool defaultsChangePending = false;
    // Kept because the receiver of this connection is the application object, which can outlive
    // this one. Qt would then not cut the connection by itself, and the handler would reach for
    // parts that are gone.
    QMetaObject::Connection activeStateConnection;
};

// Makes the pieces that cannot be plain members. Many callbacks below name objects made only
// later, such as the coordinator, the den, the scenes or the tray; they go through parts_ at the
// time of the call. The delegate's launch must therefore wait until this constructor has returned.
// A line that dereferences a pointer directly, such as *p.world, needs that object made above it.
NappawMacApp::NappawMacApp(RunLoop& mainLoop, AppRelauncher* relauncher)
    : parts_(std::make_unique<Parts>(mainLoop, relauncher)) {
    Parts& p = *parts_;
    // Comes first so that a saved custom skin can be found by whatever asks for the current skin
    // from here on, the world and the application's icon among them.
    p.skins.setCustomSkinSource(&p.customSkins);
    // Full-screen checks compare the outputs with the windows, both in points.
    p.screenProbes.setPixelSpace(p.screens.pixelSpace());
    // The timers that look at a resting pointer share one answer until input arrives.
    p.pointer.followInput(p.globalPointer, [&loop = p.runLoop] { return loop.uptimeSeconds(); });

    // 1. The delegate.
    p.delegate = std::make_unique<MacAppDelegate>(MacAppDelegate::Services{
        .runLoop = p.runLoop,
        .systemIdle = p.systemIdle,
        .metrics = &p.metrics,
        .startNotifications = [this] { parts_->reminderNotifications.start(); },
        .refreshNotificationStatus = [this] { parts_->reminderNotifications.refreshAuthorizationStatus(); },
        .showPlayground = [this] { parts_->coordinator->showPanel(); },
        .startFish = [this] { parts_->fish.start(); },
        .startUpdater = [this] { parts_->updater.start(); },
        .showOnboardingIfNeeded =
            [this] {
                // A missing key reads as false, so a first start shows the onboarding. The
                // argument tells a first run from a replay: false here, true where the settings or
                // the how-to-play page show it again.
                Parts& q = *parts_;
                if (!q.standardDefaults->boolOr(MacOnboardingWindowController::kCompletedKey, false))
                    q.onboarding->show(false);
            },
        .stopWorld = [this] { parts_->world->stop(); },
        .refreshPresence =
            [this](std::function<void()> done) { parts_->presenceStore.refreshIdentityLink(false, std::move(done)); },
        // The wallet: queued facts first, no settling.
        .syncFish = [this](std::function<void()> done) { parts_->fish.sync(true, false, std::move(done)); },
        .completePendingMerge =
            [this](std::function<void()> done) { parts_->presenceStore.mergePendingStandaloneIdentity(std::move(done)); },
        .syncPresenceAfterActivation =
            [this](std::function<void()> done) {
                // Reaches past the store to its coordinator. The delegate runs its steps one after
                // another, so done has to be called in the end or the wallet's refresh after this
                // step never starts.
                parts_->presenceStore.coordinator().refreshOnForeground(std::nullopt, std::move(done));
            },
        .syncCustomAvatars = [this](std::function<void()> done) { parts_->avatarSync.sync(std::move(done)); },
        .localeIdentifier = QLocale::system().name().toStdString(),
        .confirmPairingLink = [](std::function<void(bool)> answer) { askAboutPairingLink(std::move(answer)); },
        .joinWithPairingLink =
            [this](std::string link, std::function<void(std::expected<void, ServerCallError>)> done) {
                parts_->presenceStore.joinWithPairingLink(link, std::move(done));
            },
        .showPetSpeech = [this](std::string line) { parts_->world->presenceFamily().showPetSpeech(std::move(line)); }});

    // 2. The world, and the coordinator that shows it.
    p.world = PlaygroundWorld::make(PlaygroundWorldServices{
        .runLoop = p.runLoop,
        .movies = p.movies,
        .params = p.params,
        .random = *p.random,
        .reduceMotion = p.reduceMotion,
        .systemIdle = p.systemIdle,
        .pendingReview = p.pendingReview,
        .fallbackNotes = p.fallbackNotes,
        .catalogForSkin = [this](std::string_view skinID) { return parts_->catalogs.catalog(skinID); },
        .standardDefaults = p.standardDefaults.get(),
        .notifications = &p.notifications,
        .hotKeys = &p.hotKeys,
        .skins = &p.skins,
        .imageLoader = &p.imageLoader,
        .frameLinks = appMotionFrameLinks(p.runLoop),
        .pointer = &p.pointer,
        .propCatalog = &p.propCatalog,
        .typingClimbChance = p.switches.typingClimbAlways ? 1.0 : PlaygroundWorldServices::kDefaultTypingClimbChance,
        .idleShiftChances = p.switches.desktopPlaysAlways ? PlaygroundIdleShiftChances::certain()
                                                          : PlaygroundIdleShiftChances{}},
        {.presence = &p.playgroundPresence, .wandInput = &p.wandInput, .idleMonitor = &p.idleMonitor});
    // Answers with a copy of the wand list as it is at the time of the call. The catalogue is
    // captured by reference; it belongs to Parts and stands above the world, so it outlives this
    // callback.
    p.world->wandChaseFamily().wandStyleCatalog = [&catalog = p.propCatalog] { return catalog.contents()->wands; };
    // The chosen wand is drawn from its bundle picture when that loads (else the drawn one).
    p.world->wandChaseFamily().wandStyleImageLoads = [&cache = p.propImages](std::string_view assetName) {
        // No custom path is passed, so the bundle's picture alone decides the answer.
        return cache.macPropImage(assetName, std::nullopt);
    };
    // An idle break goes straight to the wallet, with the world's milliseconds turned into seconds
    // as for the stretch sets. It is set after the world is made because it is a field of a
    // family, not one of the world's services.
    p.world->reactionsFamily().recordIdleBreakWithWallet = [this](std::int64_t atMillis) {
        parts_->fish.recordIdleBreak(static_cast<double>(atMillis) / 1000.0);
    };
    p.deskOwners = std::make_unique<PlaygroundDeskOwners>(*p.world, p.presenceStore);
    // The full-screen hiding switch of the settings: the world looks again.
    p.autoHideChanges = p.presenceStore.autoHideInFullscreen().subscribe(
        [this](bool) { parts_->world->refreshExecutionPowerState(); });
    // A maker and not a value, because two places need inputs: the About controller below and the
    // about scene in declareScenes. Each call builds a new set. The facts are a function in turn,
    // so a window reads the presence when it needs it instead of keeping what held when it was
    // opened.
    p.aboutInputs = [this] {
        Parts& q = *parts_;
        return MacAboutWindowView::Inputs{
            .location = q.presenceStore.location(),
            .facts = [&q] { return macAboutPresenceFacts(q.presenceStore); },
            .version = DenAppVersion::build(),
            .addresses = DenWebAddresses::build(),
            .photo = MacPhotoWindowServices{.catalog = q.skins, .notifications = q.notifications, .runLoop = q.runLoop},
            .environment = q.paperEnvironment,
            .openURL = {},
            .onClose = {}};
    };
    p.about = std::make_unique<MacAboutWindowController>(p.dock, p.aboutInputs);
    // Unlike the wand lookup above, this one hands on the custom image path, so a prop with the
    // user's own picture is judged by that picture too. Both share one cache.
    p.world->macPropImage = [&cache = p.propImages](std::string_view assetName,
                                                    const std::optional<std::string>& customImagePath) {
        return cache.macPropImage(assetName, customImagePath);
    };
    // The stretch windows see the world only through this adapter and keep a reference to it, so
    // it is made first and has to stay as long as they do.
    p.stretchWorld = std::make_unique<WorldStretchAdapter>(*p.world);
    p.stretchWindows = std::make_unique<MacStretchWindows>(MacStretchWindows::Services{.loop = p.runLoop,
                                                                                      .session = p.stretchSession,
                                                                                      .world = *p.stretchWorld,
                                                                                      .dock = p.dock,
                                                                                      .screens = p.screens,
                                                                                      .pointer = p.pointer,
                                                                                      .bundle = &p.resources,
                                                                                      .reduceMotion = &p.reduceMotion,
                                                                                      .paperFeedback = &p.paperFeedback});
    // The way back from the world to the stretch windows. The windows already refer to the world
    // through the adapter, so a constructor argument in both directions is impossible and the
    // world gets callbacks instead. The two questions are answered from the windows' present
    // state, so the world keeps no copy that could go stale.
    p.world->stretchCallFamily().onStretchArrivalCancelled = [this] { parts_->stretchWindows->cancelArrivalWait(); };
    p.world->stretchCallFamily().isAwaitingArrivalForStretch = [this] {
        return parts_->stretchWindows->isAwaitingArrivalForStretch().value();
    };
    p.world->stretchCallFamily().isStretchWindowOpen = [this] { return parts_->stretchWindows->stretchWindow() != nullptr; };
    // The den is made much further down, so its opener looks it up when used. The root view keeps
    // a raw pointer to this object, so it has to exist before the panel host builds that view.
    p.neighbours =
        std::make_unique<WorldPlaygroundNeighbours>(
        *p.world, [this] { parts_->stretchWindows->openStretch(); },
        [this](MacDenCategory category) { parts_->den->show(category); });

    // The reminders: the world reads the suites, posts through the notifications, and the
    // notifications' buttons act on the world.
    p.world->attachWellnessSuites(p.appGroup);
    // This opener tests for the den because the wiring exists well before the den does, and still
    // exists after the destructor has reset it. A reminder answered in either stretch opens
    // nothing.
    p.reminders = std::make_unique<WorldReminderWiring>(*p.world, p.reminderNotifications, [this] {
        if (parts_->den) parts_->den->show(MacDenCategory::today);
    });
    // The notifications start with the launch duties; the delegate reads their permission
    // and refreshes the stores whenever the application becomes active. The application's
    // icon is drawn again then too.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The handler itself only redraws the icon; it does not call the delegate. The application
        // object is passed as context, so the handler runs on that object's thread. With a core
        // application that is not a GUI one the cast fails, nothing is connected, and the
        // connection stays empty, which the destructor's disconnect accepts.
        p.activeStateConnection = QObject::connect(
            app, &QGuiApplication::applicationStateChanged, app, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) parts_->dockIcons.applicationDidBecomeActive();
            });
    }
    p.world->attachAudioReactions(p.audioMeter, p.directCapabilities);
    // The sound server is looked at in the background from the start, so that the den's
    // audio switch finds an answer ready when the card first asks.
    (void)p.audioMeter.isSupported();
    // What is attached here stays owned by Parts, and each of these members is declared above the
    // world, so the world can use them until it is destroyed itself. They are the same objects the
    // settings and the panel use: a strength chosen in the den is felt in the world's cues.
    p.world->attachHaptics(p.haptics);
    p.world->treeBallFamily().attachPowerMode(p.powerMode);
    p.world->wandChaseFamily().attachWandWindows(p.windows);
    p.world->attachScreenList(p.screens);
    p.world->hitTestingFamily().attachSilhouettes(p.silhouettes);
    // The perch tracker polls the perched window on its own thread, over its own connection;
    // the world also hears the desktop switches of the list.
    p.world->attachWindowList(
        p.windows, [space = p.screens.pixelSpace()] { return std::make_unique<X11WindowList>(std::string{}, space); },
        static_cast<std::int32_t>(::getpid()));
    // The typing companion's input, and the desktop plays' view of the windows and the input.
    p.world->typingCompanionFamily().attachTypingInput(p.inputActivity);
    // Window list, probes and input counts are shared with other readers rather than opened a
    // second time. The input source is passed by address, the other two by reference.
    p.world->directPlayHubFamily().attachDirectPlayDesktop(p.windows, p.screenProbes, &p.inputActivity);
    // The web play reads the page in front and pictures it without the pet's panel.
    p.world->attachWebPlayDesktop(p.webScanner, p.sliceCapturer, p.accessibilityTree);
    // Interface stepping reads other windows' controls through the desktop scanner.
    p.world->directPlayHubFamily().attachDesktopScanner(p.desktopScanner);
    // Asked anew at each use, because the panel and its window appear only after this point. A
    // missing host, a missing panel and a panel without a window id all give the same answer: no
    // number.
    p.world->directPlayWindowNumberProvider = [this]() -> std::optional<std::uint32_t> {
        const PlaygroundPanel* panel = parts_->panelHost ? parts_->panelHost->panel() : nullptr;
        const auto id = panel ? panel->windowNumber() : std::nullopt;
        if (!id) return std::nullopt;
        return static_cast<std::uint32_t>(*id);
    };
    // The prerecorded window clips, read once from the bundle.
    p.world->flowClipsFamily().installFlowClips(
        std::make_shared<const MacFlowClipCatalog>(MacFlowClipCatalog::load(p.resources)));
    // The coordinator and the dock bounce see the world through this bridge, and both keep a
    // reference to it. It has to be made before them and be destroyed after them.
    p.shellWorld = std::make_unique<PlaygroundWorldShellBridge>(p.world);
    p.panelHost = std::make_unique<PlaygroundPanelQtHost>(p.panelWindowSystem, [this](QWidget* parent) -> QWidget* {
        // Runs when the host builds its panel, not here, so it reads the parts afresh. The view is
        // a Qt child of parent, which deletes it; rootView is only a borrowed note of it. The
        // services are references and pointers into Parts, which is why the panel must be gone
        // before the members above it.
        Parts& q = *parts_;
        q.rootView = new PlaygroundRootView(PlaygroundRootViewServices{.world = q.world,
                                                                        .runLoop = q.runLoop,
                                                                        .skins = q.skins,
                                                                        .params = q.params,
                                                                        .reduceMotion = q.reduceMotion,
                                                                        .silhouettes = q.silhouettes,
                                                                        .images = q.images,
                                                                        .notifications = &q.notifications,
                                                                        .neighbours = q.neighbours.get(),
                                                                        .pointer = &q.pointer,
                                                                        .movies = &q.movies,
                                                                        .festivalOverlay = &q.festivalOverlay,
                                                                        .festivalClock = &q.festivalClock},
                                            parent);
        return q.rootView;
    });
    // The panel is looked up at each use and may be null while the host has none, so the cursor
    // object can be made now, before there is anything to set a cursor on.
    p.cursor = std::make_unique<PlaygroundPanelCursor>([this]() -> QWidget* { return parts_->panelHost->panel(); });
    p.coordinator = PlaygroundCoordinator::make(PlaygroundCoordinatorServices{.runLoop = p.runLoop,
                                                                              .screens = p.screens,
                                                                              .pointer = p.pointer,
                                                                              .windows = p.windows,
                                                                              .globalPointer = p.globalPointer,
                                                                              .reduceMotion = p.reduceMotion,
                                                                              .panelHost = *p.panelHost,
                                                                              .cursor = *p.cursor,
                                                                              .ownPID = static_cast<std::int32_t>(::getpid())},
                                                *p.shellWorld);
    // The bouncing Dock icon's own small window, above the dock windows the panel stays under.
    p.dockBounceHost = std::make_unique<PlaygroundDockBounceOverlayQtHost>(p.panelWindowSystem);
    // Two signals move the bouncing icon's window. The hub reports each new snapshot, including
    // the empty one when there is nothing to show, and the coordinator asks for another look when
    // the panel's visibility is brought up to date. Without the second the little window could
    // stay on the screen while the pet's panel is hidden.
    p.dockBounce = std::make_unique<PlaygroundDockBounceOverlay>(*p.shellWorld, *p.dockBounceHost);
    p.world->directPlayHubFamily().onDockBounceOverlayChanged =
        [this](const std::optional<DirectDockBounceOverlaySnapshot>& snapshot) { parts_->dockBounce->update(snapshot); };
    p.coordinator->onPanelVisibilitySync = [this] { parts_->dockBounce->syncVisibility(); };
    p.localMonitor = std::make_unique<PointerMonitorEventFilter>(
        p.coordinator, [this]() -> QWidget* { return parts_->panelHost->panel(); });
    // A filter on the application object is offered events before their receivers, so pointer
    // events over the panel are seen whichever child widget they are meant for. Qt does not own
    // the filter; Parts does, and the destructor takes it out again.
    QCoreApplication::instance()->installEventFilter(p.localMonitor.get());

    // The den's sections over the world, the stores and the pictures; its windows.
    p.todayActions = std::make_unique<WorldDenTodayActions>(*p.world, p.presenceStore, p.widgetContext,
                                                            [this] { parts_->stretchWindows->openStretch(); });
    // Gives the den its view of the application. Values that change are passed as questions, asked
    // when a page draws, and changeSources tells the kit when the wallet or the updater has
    // something new. A new question about another changing store needs its signal added there as
    // well, or the page shows an old answer.
    p.denKit = std::make_unique<MacDenSectionsKit>(MacDenSectionsKitServices{
        .loop = p.runLoop,
        .world = *p.world,
        .appGroupDefaults = p.appGroup.appGroupDefaults(),
        .skins = &p.skins,
        .notifications = &p.notifications,
        .customSkins = [this] { return parts_->customSkins.customSkins(); },
        .locationLabel = [this] { return parts_->presenceStore.locationLabel(); },
        .fishWallet =
            [this] {
                // The four numbers are read together in one call on the main actor, so the card
                // does not mix a balance from before a change with a cap from after it.
                const MacFishStore& fish = parts_->fish;
                return DenFishWallet{.displayBalance = fish.displayBalance().value(),
                                     .todayAwarded = fish.todayAwarded().value(),
                                     .todayCap = fish.todayCap().value(),
                                     .isPaused = fish.isPaused().value()};
            },
        .fishCatalog = [this] { return parts_->fish.catalog().value(); },
        .fishEvents = [this] { return parts_->fish.events().value(); },
        .hasUpdateBadge = [this] { return parts_->updater.hasUpdateBadge(); },
        .changeSources = {&p.fish.willChange(), &p.updater.willChange()},
        .environment = p.paperEnvironment,
        .stripPictures = DenPanoramaPictures::from(p.denPictures),
        .shelfPictures = MacShelfPictureServices{
            .skins = &p.skins,
            .notifications = &p.notifications,
            .loop = &p.runLoop,
            .picture = [this](std::string_view assetName, const std::optional<std::string>& customImagePath) {
                // The user's own file is tried first, the bundle's picture second. A custom path
                // whose file cannot be loaded therefore still shows the bundle's picture, and only
                // when both fail does the shelf get a null pixmap. The picture cache keeps the
                // image; the caller gets a pixmap of its own.
                const MacPropPictures& pictures = parts_->denPictures;
                const QImage* image = customImagePath ? pictures.file(*customImagePath) : nullptr;
                if (!image) image = pictures.asset(assetName);
                return image ? QPixmap::fromImage(*image) : QPixmap();
            }},
        .festivalOverlay = &p.festivalOverlay,
        .playBallFlick = [this] { parts_->haptics.play(MacHapticCue::ballFlick, true); },
        .playCue = [this](MacHapticCue cue) { parts_->haptics.play(cue, true); },
        .makeTodayPage = [this](MacDenViewState& state, QWidget* parent) -> QWidget* {
            // Called when the den builds its page, by which time the stretch windows and the
            // actions exist. The page belongs to its Qt parent, but it refers to objects in Parts,
            // so the den has to be closed before those are reset.
            Parts& q = *parts_;
            return new MacDenTodayView(
                DenTodayPage::Services{.loop = q.runLoop,
                                       .state = state,
                                       .suites = q.appGroup,
                                       .idle = q.idleMonitor,
                                       .fish = q.fish,
                                       .actions = *q.todayActions,
                                       .isAwaitingArrivalForStretch = &q.stretchWindows->isAwaitingArrivalForStretch(),
                                       .reduceMotion = &q.reduceMotion,
                                       .presenceWillChange = &q.playgroundPresence.willChange},
                q.paperEnvironment, parent);
        },
        .ownsItem = [this](std::string_view itemID) { return parts_->fish.owns(itemID); }});
    p.denSections = std::make_unique<MacDenKitSections>(MacDenKitSections::Services{
        .kit = *p.denKit,
        .profile =
            [this] {
                // Built at each call, for one profile page. Its lambdas capture q and the world by
                // reference; both names refer to objects of the application and not to locals, so
                // the lambdas stay valid after this function returns.
                Parts& q = *parts_;
                PlaygroundWorld& world = *q.world;
                return MacFishProfileServices{
                    .fish = q.fishProfile,
                    .operations =
                        {.pickSkin = [&q](const std::string& id) { q.skins.pick(id); },
                         .useFurniture = makeFishUseFurniture(
                             q.propCatalog,
                             {.chooseTree = [&world](std::string_view id) { world.propsFamily().selectTree(id); },
                              .chooseWand = [&world](std::string_view id) { world.propsFamily().selectWand(id); },
                              .chooseMat =
                                  [&world](std::string_view id) {
                                      // The mat's id is wrapped in an optional because the world's
                                      // operation also accepts none; from a profile page there is
                                      // always an id to equip.
                                      world.propsFamily().equipFurniture(std::optional<std::string_view>(id));
                                  },
                              .addAccessory = [&world](std::string_view id) { world.propsFamily().addAccessory(id); }}),
                         .skinSupportsWalking =
                             [&q](const std::string& id) { return q.presenceStore.skinSupportsWalking(id); },
                         .hasImage = {},
                         .track =
                             [&q](std::string_view name, std::map<std::string, std::string> props, bool now) {
                                 // The page speaks in plain strings and the metrics in their own
                                 // value type, so the map is rebuilt. The values are moved out,
                                 // which is fine because props is this lambda's own copy; a map's
                                 // keys are const and are copied. An empty map sends the event
                                 // without properties.
                                 MetricsProps values;
                                 for (auto& [key, value] : props) values.emplace(key, std::move(value));
                                 q.metrics.track(name, std::move(values), now);
                             }},
                    .skins = &q.skins,
                    .notifications = &q.notifications,
                    .picture = [&q](std::string_view name) {
                        const QImage* image = q.denPictures.asset(name);
                        return image ? QPixmap::fromImage(*image) : QPixmap();
                    }};
            },
        .environment = p.paperEnvironment,
        .settings = MacDenSettingsServices{
            .loop = p.runLoop,
            .suites = p.appGroup,
            .widgets = p.widgetContext,
            .notifications = p.reminderNotifications,
            .petName = [this] { return parts_->presenceStore.petName().value(); },
            .pushReminderSettings =
                [this](const ReminderSettings& settings) { parts_->presenceStore.pushReminderSettings(settings); },
            .devicesPresence = p.devicesPresence,
            .clipboard = p.clipboard,
            .updater = &p.updater,
            .playHaptic = [this](MacHapticCue cue) { parts_->haptics.play(cue, true); },
            .recordDevicePaired = [this] { recordDevicePaired(); },
            .loginItem = &p.loginItem,
            .makeDeskSection = [this](const MacDenSectionContext& den, QWidget* parent) -> QWidget* {
                // The settings get the same preferences object that the haptics player is tied to,
                // and the same wand input the world listens to, so a change on this page acts at
                // once and needs no second message. The widget belongs to parent.
                Parts& q = *parts_;
                return new MacDenDeskSection(
                    den.state,
                    MacDenDeskSettings::Services{.loop = q.runLoop,
                                                 .owners = *q.deskOwners,
                                                 .wandInput = q.wandInput,
                                                 .haptics = q.hapticPreferences,
                                                 .dockIcons = &q.dockIcons,
                                                 .standard = q.standardDefaults.get(),
                                                 .dockPets = &q.dockPets,
                                                 .loginItem = &q.loginItem},
                    MacDenDeskSection::Services{.environment = q.paperEnvironment,
                                                .capabilities = &q.directCapabilities,
                                                .systemAudioAvailable = [&q] { return q.audioMeter.isSupported(); },
                                                .requestScreenCapture = {}},
                    parent);
            },
            .makeMoreSection = [this](const MacDenSectionContext& den, QWidget* parent) -> QWidget* {
                // Gathers rows from three sources: the general makers built here, the language
                // manager, and the erase row's own maker over the presence store. The onboarding
                // and the scenes named in these lambdas are made after the den's sections, so they
                // are looked up only when a row is clicked.
                Parts& q = *parts_;
                const MacDenGeneralRowMakers general = denGeneralRowMakers(
                    den.state,
                    DenGeneralServices{.loop = q.runLoop,
                                       .standard = *q.standardDefaults,
                                       .wandKey = q.wandInput.modifierKey(),
                                       .playHaptic = [&q](MacHapticCue cue) { q.haptics.play(cue, true); },
                                       .replayOnboarding = [&q] { q.onboarding->show(true); },
                                       .setFurnitureNormalizedX = [&q](double x) { q.world->setFurnitureNormalizedX(x); },
                                       .showWandTutorialAgain = [&q] { q.world->tutorialFamily().replayWandTutorial(); },
                                       .metrics = &q.metrics,
                                       .notifications = &q.notifications,
                                       .showAbout = [&q] { q.about->show(); },
                                       .openHowToPlayWindow =
                                           [&q] { q.scenes->open(MacSceneRegistry::kHowToPlaySceneID); },
                                       .openDesktopSettingsWindow =
                                           [&q] { q.scenes->open(MacSceneRegistry::kSettingsSceneID); }},
                    q.updater, q.paperEnvironment);
                return new MacDenMoreSection(MacDenMoreSection::Services{.language = q.language,
                                                                         .environment = q.paperEnvironment,
                                                                         .makeHowToPlay = general.makeHowToPlay,
                                                                         .makeUpdateRow = general.makeUpdateRow,
                                                                         .makeShareRow = general.makeShareRow,
                                                                         .makeStatisticsRow = general.makeStatisticsRow,
                                                                         .makeAboutRow = general.makeAboutRow,
                                                                         .makeEraseRow = macAccountDeletionRowMaker(
                                                                             q.erasePresence, den.state, q.paperEnvironment)},
                                             parent);
            },
            .makeQRPairingSheet = [this] {
                // Unlike its neighbours this lambda is called on the spot, by the parentheses at
                // its end, and the field receives the maker it returns. It runs while the den's
                // sections are still being constructed, so it may use only what is already there:
                // members of Parts and what the constructor made above.
                Parts& q = *parts_;
                MacQRPairingFlow::Services services{
                    .runLoop = q.runLoop,
                    .http = q.http,
                    .hostName = q.hostName,
                    .config = q.serverConfig,
                    .localDevice = {},
                    .adoptDeviceKey = {},
                    .finishPairing = {},
                    .playCue = qrPairingCues([&q](MacHapticCue cue) { q.haptics.play(cue, true); })};
                // Has to come before the move in the next line: it works on the services while
                // three of their callbacks are still empty, and afterwards they belong to the
                // sheet's maker.
                wireQRPairingStore(services, q.presenceStore);
                return devicesQRPairingSheetMaker(std::move(services), q.paperEnvironment);
            }()}});
    p.denWindows = std::make_unique<MacDenWindowFactory>(MacDenWindowFactory::Services{
        .sections = *p.denSections,
        .stateInputs =
            [this] {
                // Asked for each time a state is made, so the time and the login entry are those
                // of the moment. The autostart entry can be changed outside the app, which a value
                // taken at launch would miss.
                Parts& q = *parts_;
                return MacDenViewState::Inputs{.suites = q.appGroup,
                                               .nowMillis = q.runLoop.epochMillis(),
                                               .launchAtLogin = q.loginItem.isEnabled()};
            },
        // Each appearance: the wallet's unsent facts, then a fetch that settles.
        .onAppear =
            [this] {
                // The wallet is started first because the den may be opened before the launch
                // duties got that far; the start has its own guard, so a repeat does nothing. The
                // arguments then mean: flush the outbox, and settle. The delegate's refreshes pass
                // false for settling, so only an opened den settles. Nobody waits for the end,
                // hence the empty callback.
                parts_->fish.start();
                parts_->fish.sync(true, true, {});
            },
        .makeInlineRedeemStrip = [this](const MacDenSectionContext& den, const std::string& itemID,
                                        QWidget* parent) -> QWidget* {
            Parts& q = *parts_;
            // Spends through redeemWallet instead of the fish store itself. Router and state come
            // from the den that shows the strip, so the strip must not outlive that den's window.
            return new MacInlineRedeemStrip(
                MacInlineRedeem::Services{
                    .fish = q.redeemWallet,
                    .router = den.router,
                    .state = den.state,
                    .world = *q.world,
                    .pickSkin = [&q](std::string_view id) { q.skins.pick(id); },
                    .skinSupportsWalking = [&q](std::string_view id) { return q.presenceStore.skinSupportsWalking(id); }},
                itemID, q.paperEnvironment, parent);
        }});
    // Last link of the den's chain. It keeps a reference to the window factory, which therefore
    // must be neither replaced nor reset before it.
    p.den = std::make_unique<MacDenWindowController>(MacDenWindowController::Services{.runLoop = p.runLoop,
                                                                                      .standard = *p.standardDefaults,
                                                                                      .screens = p.screens,
                                                                                      .pointer = p.pointer,
                                                                                      .props = p.propCatalog,
                                                                                      .dock = p.dock,
                                                                                      .app = p.appPresence,
                                                                                      .windows = *p.denWindows});

    p.onboarding = std::make_unique<MacOnboardingWindowController>(OnboardingWindowServices{
        .view = OnboardingViewServices{
            .runLoop = &p.runLoop,
            .movies = &p.movies,
            .clipFile = [&res = p.resources](std::string_view name, std::string_view ext) { return res.find(name, ext); },
            .picture = [&res = p.resources](std::string_view name) {
                // A name without a file in the bundle gives a null pixmap, which a view can test
                // for, instead of an error.
                const auto file = res.find(name, "png");
                return file ? QPixmap(QString::fromStdString(file->string())) : QPixmap();
            },
            .reduceMotion = &p.reduceMotion,
            .pointer = &p.pointer,
            .playCue = [this](std::string_view cue, bool force) {
                // The onboarding names its cues as text. A name that matches no cue is dropped
                // silently, so a new cue there needs its counterpart in the haptic cues to be
                // felt.
                if (const auto c = macHapticCueFromRaw(cue)) parts_->haptics.play(*c, force);
            },
            .wallClockMillis = {},
            .trackStep = [this](std::string_view step, std::string_view action, bool replay) {
                parts_->metrics.trackOnboardingStep(step, action, replay);
            },
            .applicationIsActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
            .feedback = &p.paperFeedback,
            .footer = &p.onboardingFooter},
        .makers = OnboardingPieceMakers::acts(),
        .screens = {},
        .windowDidOpen = [this](std::string_view id) { parts_->dock.windowDidOpen(id); },
        .windowDidClose =
            [this](std::string_view id) {
                parts_->dock.windowDidClose(id);
                if (parts_->tray) parts_->tray->welcomeClosed();
            },
        .trackAdoptCompleted = [this](bool skipped, double seconds) {
            parts_->metrics.trackAdoptCompleted(skipped, std::nullopt, seconds);
        },
        .markCompleted = [this] { parts_->standardDefaults->set(MacOnboardingWindowController::kCompletedKey, true); },
        .showFirstOpenTip = [this] { parts_->world->commandsFamily().showFirstOpenTip(); },
        .revealPetWhereItIs = [this] {
            // Showing the pet takes up to two steps. The manual hiding is lifted first. If a
            // full-screen window or screen sharing would still keep the pet away, the manual
            // override is set too, and only then, so that normal full-screen hiding is not
            // overridden for later. The refreshes come last because they work from both flags.
            PlaygroundWorld& w = *parts_->world;
            w.setManuallyHidden(false);
            if (w.idleMonitor().isFullscreenOrSharing().value()) w.setManualOverrideFullscreen(true);
            w.refreshSkinMotionState(false);
            w.refreshExecutionPowerState();
        }});

    // Needs the world and the dock coordinator, which exist by now. The onboarding and the den are
    // looked up when a scene is used, so the call would not have to move if they were made
    // elsewhere.
    declareScenes();

    // The tray, or its window where the desktop has no tray.
    p.tray = std::make_unique<AppTray>(AppTray::Services{
        .runLoop = p.runLoop,
        .world = *p.world,
        .notifications = p.notifications,
        .suites = p.appGroup,
        .reduceMotion = p.reduceMotion,
        .standardDefaults = *p.standardDefaults,
        .skins = p.skins,
        .effectiveSkinID = [this] { return parts_->dockPets.displayedSkinID(parts_->skins.savedSkinID()); },
        .scheme = p.colorScheme,
        .fish = p.fish,
        .updater = p.updater,
        .presenceStore = p.presenceStore,
        .bundle = p.resources,
        .paper = p.paperEnvironment,
        .openStretch = [this] { parts_->stretchWindows->openStretch(); },
        .awaitingArrivalForStretch = &p.stretchWindows->isAwaitingArrivalForStretch(),
        .openDen = [this](MacDenCategory category) { parts_->den->show(category); },
        .openHowToPlay = [this] { parts_->scenes->open(MacSceneRegistry::kHowToPlaySceneID); },
        .openDesktopSettings = [this] { parts_->scenes->open(MacSceneRegistry::kSettingsSceneID); },
        .standInWaitsForWelcome = !p.standardDefaults->boolOr(MacOnboardingWindowController::kCompletedKey, false)});
    // The application's icon now, again whenever the app comes to the front, and after our
    // settings change (once per turn).
    p.dockIcons.applyDockIcon();
    // Any key of the suite may matter to the icon, so the key is ignored. The first write of a
    // turn posts the refresh and sets the flag; further ones find it set and return. Five settings
    // written in a row lead to one redraw, which sees the final values because it runs after them.
    p.defaultsChanges = p.standardDefaults->observeChanges([this](std::string_view) {
        Parts& q = *parts_;
        if (q.defaultsChangePending) return;
        q.defaultsChangePending = true;
        q.runLoop.post([this] {
            // Cleared before the work, not after it: a setting written while the icon is being
            // refreshed then posts another refresh instead of being swallowed.
            parts_->defaultsChangePending = false;
            parts_->dockIcons.defaultsDidChange();
        });
    });
}

// Registers the windows that can be opened by id. The den's and the tray's entries for how to play
// and the desktop settings go through these ids, so an id that is not registered here has no
// window behind it. Registering makes no window; each maker runs when its scene is opened.
void NappawMacApp::declareScenes() {
    Parts& p = *parts_;
    // The how-to-play page offers the onboarding again, hence the replay form of show. Kept in
    // Parts because the window made below only refers to it.
    p.howToPlayWorld = std::make_unique<PlaygroundHowToPlayWorld>(*p.world, [this] { parts_->onboarding->show(true); });
    p.scenes = std::make_unique<MacSceneRegistry>(p.dock);
    const auto declare = [&p](std::string_view id, std::function<QWidget*()> make) {
        // One title serves both the registry and the window maker, so the name a scene is known by
        // and the caption of its window cannot drift apart.
        const std::string title = MacSceneRegistry::defaultTitle(id);
        p.scenes->registerScene(id, title, qtSceneMaker(title, std::move(make)));
    };
    declare(MacSceneRegistry::kHowToPlaySceneID, [this] {
        return HowToPlayWindowView::makeWindow(*parts_->howToPlayWorld, parts_->paperEnvironment);
    });
    declare(MacSceneRegistry::kSettingsSceneID, [this] {
        // A new set of services for each opening. The language field stays empty here; the
        // language manager goes to the window's maker as an argument of its own. The full-screen
        // switch is given three times over, as a reader, a writer and a signal, because it can
        // also be changed from the den while this window is open.
        Parts& q = *parts_;
        MacSettingsWindowModel::Services services{
            .world = *q.world,
            .presence = q.devicesPresence,
            .fish = settingsWindowFish(q.fish),
            .haptics = q.hapticPreferences,
            .language = {},
            .standard = *q.standardDefaults,
            .notifications = &q.notifications,
            .clipboard = q.clipboard,
            .recordPaired = [this] { recordDevicePaired(); },
            .showShelves = [this] { parts_->den->show(MacDenCategory::pets); },
            .openStretch = [this] { parts_->stretchWindows->openStretch(); },
            .isAwaitingArrivalForStretch = &q.stretchWindows->isAwaitingArrivalForStretch(),
            .autoHideInFullscreen = [this] { return parts_->presenceStore.autoHideInFullscreen().value(); },
            .setAutoHideInFullscreen = [this](bool on) { parts_->presenceStore.setAutoHideInFullscreen(on); },
            .autoHideChanged = &q.presenceStore.autoHideInFullscreen()};
        return makeMacSettingsWindow(std::move(services), q.paperEnvironment, q.language);
    });
    // Uses the same inputs as the About controller but makes a window of its own, so the scene and
    // the den's about row do not share one.
    declare(MacSceneRegistry::kAboutSceneID,
            [this] { return MacAboutWindowController::makeWindow(parts_->aboutInputs()); });
}

// Called after a pairing made in the den's settings or in the settings window. The delegate sends
// an event of the same name for a pairing link, with other properties, so the two can be told
// apart only by those. The day bucket wants seconds, hence the division. The last argument, called
// now in the profile's track callback, is true here and false there.
void NappawMacApp::recordDevicePaired() {
    Parts& q = *parts_;
    q.metrics.track("device_paired",
                    MetricsProps{{"target_platform", MetricsValue(std::string("iphone"))},
                                 {"day_bucket", MetricsValue(q.metrics.dayBucket(
                                                    static_cast<double>(q.runLoop.epochMillis()) / 1000.0))}},
                    true);
}

// Takes things down by hand where the order of the members alone is not enough: windows first,
// then the callbacks that lead back into this object, then the coordinator and the world. parts_
// stays valid throughout, so a callback that fires on the way still finds Parts, though perhaps
// with a null pointer in it. What is left is destroyed bottom to top afterwards.
NappawMacApp::~NappawMacApp() {
    Parts& p = *parts_;
    // The tray and the den go before the world and the stores they read.
    p.defaultsChanges.reset();
    // Before the onboarding, whose closing window would otherwise call on the tray; its callback
    // finds null here and skips it. The settings observer went first, so closing windows that save
    // something start no icon refresh.
    p.tray.reset();
    p.onboarding.reset();
    p.den.reset();
    // The factory may go only after the controller that refers to it, and likewise the sections
    // before the kit and the kit before todayActions. Any other order leaves a reference to a
    // destroyed object for a moment.
    p.denWindows.reset();
    p.denSections.reset();
    p.denKit.reset();
    p.todayActions.reset();
    p.scenes.reset();
    p.about.reset();
    p.autoHideChanges.reset();
    p.deskOwners.reset();
    // The application object may already be gone, and then there is nothing to take the filter out
    // of. The filter itself is destroyed later, with Parts, so from here on no event can reach it
    // and ask for a panel that is being torn down.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(p.localMonitor.get());
    // The panel and its views go before the world they read.
    p.world->directPlayHubFamily().onDockBounceOverlayChanged = nullptr;
    // These callbacks lead from the world to the stretch windows and the overlay. The world is
    // shared and is stopped only at the end, so until then it could still call them; emptied, they
    // cannot reach objects that are gone. The arrival-settled one is not set in the constructor
    // above but is cleared with the rest.
    p.world->stretchCallFamily().onStretchArrivalCancelled = nullptr;
    p.world->stretchCallFamily().onArrivalSettled = nullptr;
    p.world->stretchCallFamily().isAwaitingArrivalForStretch = nullptr;
    p.world->stretchCallFamily().isStretchWindowOpen = nullptr;
    QObject::disconnect(p.activeStateConnection);
    // Parts the notifications' buttons from the world, so that an answer to a reminder still on
    // the screen does not reach a stopping world.
    if (p.reminders) p.reminders->detach();
    // This callback dereferences dockBounce without a test, so it is removed before the overlay is
    // reset. The coordinator follows, and its own shutdown can then change the panel's visibility
    // without asking for the overlay.
    p.coordinator->onPanelVisibilitySync = nullptr;
    p.dockBounce.reset();
    p.coordinator.reset();
    // Only the borrowed pointer is forgotten; the view belongs to the panel and is deleted with it
    // when panelHost goes, which happens ahead of the world because it is declared below it.
    p.rootView = nullptr;
    // Last, once nothing above calls into it. The delegate's termination may have stopped the
    // world already, so stopping has to bear a second call. The shell bridge still holds the world
    // at this point, and its memory is released as the members unwind.
    p.world->stop();
}

// The three accessors dereference without a test. The references are good from the end of the
// constructor until the destructor begins, and must not be kept beyond that.
MacAppDelegate& NappawMacApp::delegate() { return *parts_->delegate; }
PlaygroundCoordinator& NappawMacApp::coordinator() { return *parts_->coordinator; }
PlaygroundWorld& NappawMacApp::world() { return *parts_->world; }

void NappawMacApp::reopen() {
    logLine("lumaro: reopen");
    Parts& p = *parts_;
    // Without a tray the tray window is the app's face; with one, the den comes forward.
    if (!p.tray->inTray()) {
        // Returns at once, so the den does not open on top of the tray's own window.
        p.tray->reopen();
        return;
    }
    // The den's opener is handed over instead of being called, so the dock coordinator decides
    // whether an open window can come forward or the den is needed. No category is named, unlike
    // in the other openers, which leaves the choice of page to the den.
    p.dock.reopen([this] { parts_->den->show(std::nullopt); });
}

}  // namespace nappaw
