/*
 * Prepares a world whose next idle shift comes at a known time, and places the test's pointer on
 * the canvas.
 */
#include "AmbientFixture.hpp"

#include "world/cursorplay/CursorPlay.hpp"

namespace nappaw::test {

void AmbientTest::buildQuiet() {
    if (paramsJson.empty()) paramsJson = R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000})";
    for (double u : {1.0, 0.0, 0.0, 0.0}) random.push(u);
    build();
}

void AmbientTest::bringShiftDue() {
    loop.advance(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds());
}

void AmbientTest::pointAt(Point canvas) {
    const Rect visible = w().screenVisibleFrame();
    // Adds the visible frame's origin, the reverse of canvasPoint(), because the input source and
    // the speed sample both take screen points.
    const Point screen{canvas.x + visible.minX(), canvas.y + visible.minY()};
    input.mouseScreenLocation = screen;
    w().cursorPlayFamily().sampleMouseSpeed(screen);
}

void AmbientRig::pointAt(Point canvas) { test.pointAt(canvas); }

}  // namespace nappaw::test
