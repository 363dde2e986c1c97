// The desktop the web play reads, attached once by the app: the page scanner goes to the web
// play family; the world keeps the slice capturer and the accessibility tree, which
// interface stepping and the Dock patrol read too.
#include "platform/AccessibilityTree.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw {

void PlaygroundWorld::attachWebPlayDesktop(MacWebElementScanner& scanner, MacScreenSliceCapturer& capturer,
                                           AccessibilityTree& accessibility) {
    webPlayFamily().attachWebElementScanner(scanner);
    webSliceCapturer_ = &capturer;
    webAccessibility_ = &accessibility;
}

bool PlaygroundWorld::isSecureInputFocused() const {
    return webAccessibility_ && webAccessibility_->secureInputFocused();
}

}  // namespace nappaw
