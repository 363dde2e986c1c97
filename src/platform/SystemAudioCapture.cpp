/*
 * Maps capture errors to string literals, so the returned views never dangle.
 */
#include "platform/SystemAudioCapture.hpp"

namespace nappaw {

std::string_view caseName(SystemAudioCaptureError error) {
    switch (error) {
        case SystemAudioCaptureError::noServer: return "noServer";
        case SystemAudioCaptureError::noDefaultOutput: return "noDefaultOutput";
        case SystemAudioCaptureError::refused: return "refused";
    }
    // Reached only by a value outside the enumerators, such as a cast 3.
    return "unknown";
}

}  // namespace nappaw
