/*
 * Keeps two maps by scene id: the registered makers and the handles of the windows now open.
 * open() makes a handle, hooks its close report and tells the Dock coordinator before showing the
 * window; closed() undoes this when the report arrives. An id's entry in open_ and its count with
 * the coordinator thus come and go together.
 */
#include "den/windows/MacSceneRegistry.hpp"

#include <utility>

#include "base/Text.hpp"
#include "platform/AppPresence.hpp"

namespace nappaw {

MacSceneRegistry::MacSceneRegistry(AppWindowRegistry& dock) : dock_(dock) {}

// Nulling *alive_ first stops close reports at the callback, so closed() can't change open_ while
// it is being walked or cleared.
MacSceneRegistry::~MacSceneRegistry() {
    *alive_ = nullptr;
    for (const auto& [id, window] : open_) dock_.windowDidClose(id);
    open_.clear();
}

void MacSceneRegistry::registerScene(std::string_view id, std::string title, Maker make) {
    scenes_.insert_or_assign(std::string(id), Scene{std::move(title), std::move(make)});
}

bool MacSceneRegistry::open(std::string_view id) {
    const auto scene = scenes_.find(id);
    if (scene == scenes_.end() || !scene->second.make) return false;
    if (const auto shown = open_.find(id); shown != open_.end()) {
        dock_.windowDidOpen(id);
        shown->second->front();
        return true;
    }
    std::unique_ptr<MacSceneWindow> window = scene->second.make();
    if (!window) return false;
    const std::string key(id);
    // The callback may outlive the registry, so it holds a weak_ptr and also checks the pointer
    // inside.
    std::weak_ptr<MacSceneRegistry*> alive = alive_;
    window->setOnClosed([alive, key] {
        const auto self = alive.lock();
        if (self && *self != nullptr) (*self)->closed(key);
    });
    MacSceneWindow& made = *window;
    // Stored before present(), so a close reported during it finds its entry.
    open_.emplace(key, std::move(window));
    dock_.windowDidOpen(key);
    made.present();
    return true;
}

// A second report for the same id finds no entry and does nothing. id is read after the erase, so
// it must not refer to the map's own key.
void MacSceneRegistry::closed(const std::string& id) {
    const auto shown = open_.find(id);
    if (shown == open_.end()) return;
    // The window is gone already; its handle goes on this turn.
    std::unique_ptr<MacSceneWindow> handle = std::move(shown->second);
    open_.erase(shown);
    dock_.windowDidClose(id);
}

bool MacSceneRegistry::isOpen(std::string_view id) const { return open_.contains(id); }

// Sorted by id, as the map keeps them, not in order of registration.
std::vector<std::string> MacSceneRegistry::sceneIDs() const {
    std::vector<std::string> ids;
    for (const auto& [id, scene] : scenes_) ids.push_back(id);
    return ids;
}

std::string MacSceneRegistry::title(std::string_view id) const {
    const auto scene = scenes_.find(id);
    return scene == scenes_.end() ? std::string() : scene->second.title;
}

std::string MacSceneRegistry::defaultTitle(std::string_view id) {
    if (id == kHowToPlaySceneID) return localized("怎么玩", "怎么玩窗口标题");
    if (id == kSettingsSceneID) return localized("桌面设置", "桌面设置窗口标题");
    if (id == kAboutSceneID) return localized("关于 Lumaro", "Mac 关于窗口标题");
    return {};
}

}  // namespace nappaw
