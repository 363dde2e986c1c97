/*
 * Builds a world whose web plays run against fake desktop services in virtual time, then starts
 * plays and reads back what was played. The clip settings must be filled in before the world is
 * built, because the manifest is fixed from them at that point. The window in the fake list and
 * the scan handed to a play carry the same owner, number and bounds, so the two agree. Results are
 * read from the world's event log, whose text is parsed back into clip ids.
 */
#include "WebPlayPhasesFixture.hpp"

#include "characters/PetMarkLog.hpp"

namespace nappaw::test {

namespace {

// Every clip the phase runner may ask for: the web-play clips, their fallbacks, the glance,
// the loaf and curl transitions and the last-resort blink.
const char* const kWebPlayClips[] = {
    "wpush", "wpush2", "wswat", "wwatch", "wstartle", "wrub", "wpounce", "wpeek",
    "po", "loaftwitch", "slowblink", "wp", "sittoloaf", "lookaround", "loaftocurl", "airplane",
    "yawn", "pat", "loaftosit", "wake", "groom",
};

// Differs from 777, the owner of the scanned window, so that window belongs to another process
// than the scanner's own.
constexpr std::int32_t kOwnPID = 4242;

}  // namespace

void WebPlayPhasesTest::buildWebPlay() {
    addGraphClips();
    for (const char* id : kWebPlayClips) {
        const auto frames = clipFrames.find(id);
        // At 30 fps the default of 30 frames lasts one second; an entry of 45 in `clipFrames`
        // would make it 1.5 seconds.
        addClip(id, frames == clipFrames.end() ? 30 : frames->second);
    }
    // Runs after all the clips are added and before `build()`, so it can also take out a clip that
    // `addGraphClips` brought in. An id must leave both tables to count as absent.
    for (const auto& id : withoutClips) {
        manifest.clipsByID.erase(id);
        manifest.v5AvailableIDs.erase(id);
    }
    build();
    meter = std::make_unique<MacSystemAudioMeter>(audioCapture, [this] { return loop.uptimeSeconds(); });
    capabilities = std::make_unique<MacDirectCapabilities>(&defaults);
    // The web play may run: its switch is on and accessibility granted (otherwise the
    // monitors, and with them the running play's watch, are taken down).
    capabilities->setUiSteppingEnabled(true);
    capabilities->setAccessibilityGranted(true);
    w().attachAudioReactions(*meter, *capabilities);
    MacScreenSliceCapturer::Providers providers;
    providers.displays = [] { return std::vector<SliceDisplay>{{Rect(0, 0, 1440, 900), Point{0, 0}, 1.0}}; };
    capturer = std::make_unique<MacScreenSliceCapturer>(loop, screen, providers);
    scanner = std::make_unique<MacWebElementScanner>(loop, tree, windows, permission, kOwnPID);
    w().attachWebPlayDesktop(*scanner, *capturer, tree);
    // The scanned window, where the live probe finds it.
    DesktopWindow window;
    window.id = 31;
    window.ownerPID = 777;
    window.bounds = Rect(100, 80, 900, 600);
    windows.stack = {window};
    w().setPetPos(kPetCentre);
    loop.runPending();
}

WebPlayPlan WebPlayPhasesTest::planOf(WebPlayKind kind, WebPlayVariant variant) const {
    WebPlayPlanFields f;
    f.kind = kind;
    f.variant = variant;
    f.targetRect = WebElementRect(470, 330, 530, 346, WebElementKind::textLine);
    // The foot lies 0.44 × 104 = 45.76 below the pet's centre, which gives (500, 345.76).
    f.perchFoot = {kPetCentre.x, kPetCentre.y + 0.44 * 104};
    f.stareSeconds = 1.0;
    return WebPlayPlan(f);
}

MacWebScanResult WebPlayPhasesTest::scan() const {
    MacWebScanResult s;
    s.ownerPID = 777;
    s.windowID = 31;
    // Both rectangles are the same, so desktop and playground coordinates coincide in these tests.
    s.windowQuartzRect = Rect(100, 80, 900, 600);
    s.windowPlaygroundRect = Rect(100, 80, 900, 600);
    return s;
}

void WebPlayPhasesTest::begin(const WebPlayPlan& plan) { begin(plan, scan()); }

void WebPlayPhasesTest::begin(const WebPlayPlan& plan, const MacWebScanResult& result) {
    // As the scan task does: a scan runs under a new generation, then hands its plan over.
    rt().generation += 1;
    rt().phase = Phase::scanning;
    // Puts the pet back on the perch, so a second play in the same test also starts there.
    w().setPetPos(kPetCentre);
    w().webPlayFamily().beginWebPlaySession(plan, result, rt().generation);
}

// The phase is checked before each step, so no time passes if it is already reached. A phase that
// begins and ends within one 10 ms step goes unseen.
bool WebPlayPhasesTest::advanceUntilPhase(Phase phase, double seconds) {
    for (double t = 0; t < seconds; t += 0.01) {
        if (rt().phase == phase) return true;
        loop.advance(0.01);
    }
    // Covers a change made by the last step.
    return rt().phase == phase;
}

void WebPlayPhasesTest::selectText(const Rect& bounds) {
    const AccessibleElement app = tree.addApplication(777);
    FakeAccessibilityTree::Node text;
    text.role = AccessibleRole::textArea;
    text.extents = Rect(100, 80, 900, 600);
    text.characterCount = 200;
    text.selection = AccessibleTextRange{10, 15};
    text.selectionBounds = bounds;
    tree.focus(tree.add(app, text));
}

std::vector<std::vector<std::string>> WebPlayPhasesTest::playedPlans() const {
    std::vector<std::vector<std::string>> plans;
    for (const auto& e : world->eventLog().entries()) {
        // Searching backwards from position 0 can match only at the start, so this keeps just the
        // entries with that prefix.
        if (e.text.rfind("打断起片(", 0) != 0) continue;
        // "打断起片(user) ambient a[0…30] → b[2…9]": the ids before each "[".
        std::vector<std::string> ids;
        const std::size_t kindAt = e.text.find(") ");
        // If the first mark is missing, the failure is passed on instead of adding 2 to `npos`,
        // which would wrap round.
        const std::size_t stepsAt = kindAt == std::string::npos ? kindAt : e.text.find(' ', kindAt + 2);
        if (stepsAt == std::string::npos) continue;
        std::string rest = e.text.substr(stepsAt + 1);
        const std::string arrow = " \u2192 ";
        for (;;) {
            const std::size_t next = rest.find(arrow);
            const std::string part = rest.substr(0, next);
            // For "a[0…30] → b[2…9]" the loop adds "a", then "b". A part without "[" is taken
            // whole.
            ids.push_back(part.substr(0, part.find('[')));
            if (next == std::string::npos) break;
            rest = rest.substr(next + arrow.size());
        }
        plans.push_back(ids);
    }
    return plans;
}

// Counts steps, not plans: a plan a, b, a counts twice for a.
int WebPlayPhasesTest::clipPlays(const std::string& clip) const {
    int n = 0;
    for (const auto& plan : playedPlans())
        for (const auto& id : plan)
            if (id == clip) ++n;
    return n;
}

}  // namespace nappaw::test
