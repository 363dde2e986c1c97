/*
 * Puts together the headless world and the tray model over it for the menu tests. The constructor
 * prepares the defaults and idle monitor, a test may then call useSkins(), and build() creates the
 * world and the model from the fixture's shared fakes. Publishes are counted only from
 * countPublishes() on, which needs the model and so comes after build(). Teardown runs the other
 * way round.
 */
#include "MenuModelFixture.hpp"

#include <nlohmann/json.hpp>

#include "characters/CharacterSkin.hpp"
#include "clips/Diz77ClipCatalog.hpp"

namespace nappaw::test {

namespace {

// A skin with only an id, which doubles as its display name. makeView returns nullptr, so it
// serves for catalog lookups but cannot be drawn.
class MenuFakeSkin final : public CharacterSkin {
public:
    explicit MenuFakeSkin(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::basicStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override { return nullptr; }

private:
    std::string id_;
};

}  // namespace

// Has to run before build(), which copies the skins pointer into the world's services; a later
// call would leave that world without the catalog. The installed pack is stored first so that the
// catalog finds it when constructed.
void MenuModelTest::useSkins() {
    defaults.set(SkinCatalog::kInstalledPacksKey, nlohmann::json::array({"pelkofan"}));
    skinCatalog = std::make_unique<SkinCatalog>(
        std::vector<std::shared_ptr<const CharacterSkin>>{std::make_shared<MenuFakeSkin>("builtin.77art")}, defaults,
        nullptr, notifications, skinReloader, loop);
    skins = skinCatalog.get();
}

MenuModelTest::MenuModelTest() {
    // The first-run wand tutorial is not what these tests look at.
    defaults.setBool("mac.wand.tutorialCompleted.v1", true);
    idleMonitor = std::make_unique<MacIdleMonitor>(
        MacIdleMonitor::Services{.loop = loop, .idle = systemIdle, .suites = &suites, .calendar = calendar});
}

// The subscription goes first, then the model, which was built on a reference to the world, and
// the world last. The fakes they use are members and outlive this body.
MenuModelTest::~MenuModelTest() {
    publishWatch.reset();
    menuModel.reset();
    world.reset();
}

void MenuModelTest::build() {
    Diz77ClipManifest manifest;
    // The lambda below keeps a shared copy of this one empty catalog and returns it for every skin
    // id, so changing skins never changes the clips.
    auto catalog = std::make_shared<Diz77ClipCatalog>("builtin.77art", Diz77ClipRoster::emptyRoster(), manifest,
                                                      std::nullopt);
    PlaygroundWorldServices services{.runLoop = loop,
                                     .movies = movies,
                                     .params = params,
                                     .random = random,
                                     .reduceMotion = reduceMotion,
                                     .systemIdle = systemIdle,
                                     .pendingReview = pendingReview,
                                     .fallbackNotes = fallbackNotes,
                                     .catalogForSkin = [catalog](std::string_view) { return catalog; },
                                     .standardDefaults = &defaults,
                                     .notifications = &notifications,
                                     .skins = skins};
    // The presence and idle monitor are passed as plain pointers and stay owned by the fixture.
    world = PlaygroundWorld::make(services, {.presence = &presence, .idleMonitor = idleMonitor.get()});
    world->attachWellnessSuites(suites);
    menuModel = std::make_unique<MacMenuModel>(*world, MacMenuModelServices{.runLoop = loop,
                                                                           .notifications = notifications,
                                                                           .suites = suites,
                                                                           .fish = fish,
                                                                           .updater = updater,
                                                                           .presenceStore = *storeParts.store,
                                                                           .calendar = calendar});
}

void MenuModelTest::storeSettings(const std::function<void(ReminderSettings&)>& edit) {
    // Stamped with the manual loop's time, so tests do not depend on the real clock.
    ReminderSettings::change(suites, loop.epochMillis(), edit);
}

void MenuModelTest::countPublishes() {
    // The current snapshot is not counted: after one change publishes is 1, and after a rebuild
    // with an equal snapshot it is still 0. Each one is copied, so a test can look at published[0]
    // after later ones arrive.
    publishWatch = menuModel->snapshot().subscribe([this](const MacMenuModel::Snapshot& s) {
        ++publishes;
        published.push_back(s);
    });
}

}  // namespace nappaw::test
