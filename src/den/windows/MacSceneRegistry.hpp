#pragma once
// The application's declared window scenes by id: "mac-how-to-play",
// "mac-settings" and "mac-about". Opening an id makes its window (or fronts the
// one already open), and the window counts as open with the Dock activation
// coordinator until it closes. Nothing in the application opens a scene by id
// today; the registry is the one place that could. Main actor only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

class AppWindowRegistry;

// A window a scene made, as the registry drives it.
class MacSceneWindow {
public:
    virtual ~MacSceneWindow() = default;
    // Shows it for the first time (sized to its content).
    virtual void present() = 0;
    // Brings it to the front and makes it key.
    virtual void front() = 0;
    // Called once when the window has closed, whoever closed it.
    virtual void setOnClosed(std::function<void()> closed) = 0;
};

class MacSceneRegistry {
public:
    static constexpr std::string_view kHowToPlaySceneID = "mac-how-to-play";
    static constexpr std::string_view kSettingsSceneID = "mac-settings";
    static constexpr std::string_view kAboutSceneID = "mac-about";

    using Maker = std::function<std::unique_ptr<MacSceneWindow>()>;

    // The coordinator outlives the registry.
    explicit MacSceneRegistry(AppWindowRegistry& dock);
    // Windows still open are closed with it (and reported closed).
    ~MacSceneRegistry();
    MacSceneRegistry(const MacSceneRegistry&) = delete;
    MacSceneRegistry& operator=(const MacSceneRegistry&) = delete;

    // The scene's localized title; a later registration of the same id replaces
    // the maker.
    void registerScene(std::string_view id, std::string title, Maker make);

    // Opens the scene's window, or fronts it when open. False for an unknown id
    // or when the maker made nothing.
    bool open(std::string_view id);
    bool isOpen(std::string_view id) const;
    std::vector<std::string> sceneIDs() const;
    // Empty for an unknown id.
    std::string title(std::string_view id) const;

    // The titles the scenes are declared with: "怎么玩", "桌面设置", "关于
    // Lumaro".
    static std::string defaultTitle(std::string_view id);

private:
    struct Scene {
        std::string title;
        Maker make;
    };
    void closed(const std::string& id);

    AppWindowRegistry& dock_;
    std::map<std::string, Scene, std::less<>> scenes_;
    std::map<std::string, std::unique_ptr<MacSceneWindow>, std::less<>> open_;
    std::shared_ptr<MacSceneRegistry*> alive_ = std::make_shared<MacSceneRegistry*>(this);
};

}  // namespace nappaw
