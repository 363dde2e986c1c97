#include "DirectPlayWorldFixture.hpp"

#include <algorithm>

#include "characters/CharacterDirector.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {

using F = DirectPlayFamilyKind;

void DirectPlayWorldTest::buildHub() {
    capabilities.setUiSteppingEnabled(true);
    capabilities.setDesktopIconPlayEnabled(true);
    capabilities.setProgressWatchEnabled(true);
    capabilities.setDockPatrolEnabled(true);
    // The cat's typing clips, so the typing monitor is wanted (it idles without a source).
    manifest.typingManifest = Diz77TypingManifest{};
    build();
    w().attachAudioReactions(meter, capabilities);

    w().setActivity(PlaygroundActivity::Kind::perchedTop);
    w().director().setPresence(PelkoPresence::awake);
}

void DirectPlayWorldTest::registerAll() {
    DirectPlayFamilies& families = w().directPlayHubFamily().directPlayFamilies();
    for (const F kind : {F::watchWriting, F::followWindow, F::desktopIcons, F::iconPush, F::progressWatch,
                         F::dockPatrol}) {
        auto family = std::make_unique<StandInPlay>(w(), kind, calls);
        // The pointer is read before the move, which leaves the local empty; it stays valid only
        // while the families hold the play. Slots of kinds not listed above stay null, so play()
        // must not be used for them.
        plays[static_cast<std::size_t>(kind)] = family.get();
        families.set(kind, std::move(family));
    }
    auto webPlay = std::make_unique<StandInWebPlay>(w(), calls);
    web = webPlay.get();
    families.setWebPlay(std::move(webPlay));
    auto uiStepping = std::make_unique<StandInStepping>(w(), calls);
    stepping = uiStepping.get();
    families.setUiStepping(std::move(uiStepping));
}

void DirectPlayWorldTest::companionApproaches() {
    MacTypingCompanion& companion = w().typingCompanionFamily().typingCompanion();
    companion.forceComeOver();
    // Both samples carry explicit times, t and t + 0.05, so the companion moves on while the
    // loop's clock stands still.
    const double t = loop.uptimeSeconds();
    (void)companion.step(0, false, false, 0, true, t, 0, 0);
    (void)companion.step(0, false, false, 0, true, t + 0.05, 0, 0);
}

bool DirectPlayWorldTest::companionEngaged() const {
    using S = MacTypingCompanion::InternalState;
    const S s = world->typingCompanionFamily().typingCompanion().state();
    return s == S::approach || s == S::settle || s == S::session || s == S::switching || s == S::leaving;
}

void DirectPlayWorldTest::tickAfter(double seconds) {
    loop.advance(seconds);
    w().ambientTick();
}

// Matches whole entries: "webPlay.start" finds the starts of that play, "start" alone finds
// nothing.
int DirectPlayWorldTest::count(const std::string& call) const {
    return static_cast<int>(std::ranges::count(calls, call));
}

}  // namespace nappaw::test
