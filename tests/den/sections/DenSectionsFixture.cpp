/*
 * Builds the world that the den section tests run against, and the Qt application their widgets
 * need. The constructor prepares defaults and a skin catalog, and build() then makes the world and
 * lays the sections over it, so a test must call build() before it touches either. The sections
 * read the wallet, the fish lists and the custom skins through callbacks into the fixture, which
 * lets a test change those fields afterwards. The helpers at the end alter that state or supply
 * plain coloured images by asset name.
 */
#include "DenSectionsFixture.hpp"

#include <QApplication>

#include <nlohmann/json.hpp>

#include "characters/CharacterSkin.hpp"
#include "clips/Diz77ClipCatalog.hpp"

namespace nappaw::test {

namespace {

class DenQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static and not locals of SetUp.
        static int argc = 1;
        static char name[] = "densections_view_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. If one exists already, app_ stays empty
        // and TearDown leaves the other alone.
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application while the test run is still finishing, not during static
    // destruction.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Runs at static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
const auto* const kDenQtEnvironment = ::testing::AddGlobalTestEnvironment(new DenQtEnvironment);

// A skin with just enough behind it to be listed and picked. Its id doubles as its display name,
// and it has no view to show.
class DenFakeSkin final : public CharacterSkin {
public:
    explicit DenFakeSkin(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::basicStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override { return nullptr; }

private:
    std::string id_;
};

// Looks skins up in the fixture's own vector. It holds a reference and not a copy, so a pack added
// after construction is found at once, and the vector has to outlive any lookup.
class DenFakeCustomSkins final : public CustomSkinSource {
public:
    explicit DenFakeCustomSkins(const std::vector<std::shared_ptr<const CharacterSkin>>& skins) : skins_(skins) {}
    std::shared_ptr<const CharacterSkin> customSkin(std::string_view skinID) const override {
        for (const auto& s : skins_)
            if (s->id() == skinID) return s;
        return nullptr;
    }

private:
    const std::vector<std::shared_ptr<const CharacterSkin>>& skins_;
};

}  // namespace

DenSectionsTest::DenSectionsTest() {
    defaults.setBool("mac.wand.tutorialCompleted.v1", true);
    skinCatalog = std::make_unique<SkinCatalog>(
        std::vector<std::shared_ptr<const CharacterSkin>>{std::make_shared<DenFakeSkin>("builtin.77art"),
                                                          std::make_shared<DenFakeSkin>("builtin.zodu"),
                                                          std::make_shared<DenFakeSkin>("builtin.pelko")},
        defaults, nullptr, notifications, skinReloader, loop);
    // The catalog receives a raw pointer, so the source must live beyond this constructor. This
    // slot keeps it until the next fixture on the same thread replaces it.
    static thread_local std::unique_ptr<DenFakeCustomSkins> source;
    source = std::make_unique<DenFakeCustomSkins>(customSkins);
    skinCatalog->setCustomSkinSource(source.get());
}

DenSectionsTest::~DenSectionsTest() {
    // The sections were built over a reference to the world, so they go first.
    denSections.reset();
    world.reset();
}

void DenSectionsTest::build() {
    Diz77ClipManifest manifest;
    // One clip catalog with an empty roster serves whichever skin id the world asks for.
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
                                     .skins = skinCatalog.get()};
    world = PlaygroundWorld::make(services, {.presence = &presence});
    world->attachWellnessSuites(suites);
    // The callbacks read the fixture's fields when called, so values set after build() are seen.
    // The location label follows the presence in the same way.
    denSections = std::make_unique<DenSections>(DenSectionsServices{
        .loop = loop,
        .world = *world,
        .appGroupDefaults = suites.appGroupDefaults(),
        .skins = skinCatalog.get(),
        .notifications = &notifications,
        .customSkins = [this] { return customSkins; },
        .locationLabel = [this] { return presence.location().value() == MacPetLocation::mac ? "电脑" : "iPhone"; },
        .fishWallet = [this] { return wallet; },
        .fishCatalog = [this] { return fishCatalog; },
        .fishEvents = [this] { return fishEvents; },
        .hasUpdateBadge = [this] { return updateBadge; },
        .changeSources = {&fishWillChange},
    });
}

// The order matters: the skin joins the vector and its id is stored before the notification goes
// out, so a listener that reacts at once finds both in place.
void DenSectionsTest::installPack(const std::string& packID) {
    customSkins.push_back(std::make_shared<DenFakeSkin>("custom." + packID));
    nlohmann::json ids = nlohmann::json::array();
    // Drops the seven characters of "custom.", so "custom.fox" is stored as "fox".
    for (const auto& s : customSkins) ids.push_back(s->id().substr(7));
    defaults.set(SkinCatalog::kInstalledPacksKey, ids);
    notifications.post("CustomAvatarStore.didChange");
}

void DenSectionsTest::pickSkin(const std::string& skinID) { ASSERT_TRUE(skinCatalog->pick(skinID)) << skinID; }

void DenSectionsTest::setProps(std::optional<std::string> mat, std::vector<std::string> accessories, std::string tree,
                               std::string wand) {
    // Starts from the current selection, so fields that are not set below keep their values.
    MacPropSelection selection = world->props().value();
    selection.matID = std::move(mat);
    selection.accessoryIDs = std::move(accessories);
    selection.treeID = std::move(tree);
    selection.wandID = std::move(wand);
    world->setProps(selection);
}

void DenTestPictures::add(const std::string& asset, QColor colour, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    images[asset] = image;
}

// The pointer refers to the image inside the map and is null for an unknown name. The map's
// transparent comparator lets a string_view be looked up without building a string.
const QImage* DenTestPictures::find(std::string_view asset) const {
    const auto it = images.find(asset);
    return it == images.end() ? nullptr : &it->second;
}

}  // namespace nappaw::test
