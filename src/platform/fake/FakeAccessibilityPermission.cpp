/*
 * Keeps the desktop's own switch apart from the answer callers see, and copies one to the other on
 * a refresh or request while answers come at once.
 */
#include "platform/fake/FakeAccessibilityPermission.hpp"

namespace nappaw {

FakeAccessibilityPermission::FakeAccessibilityPermission(bool accessibility, bool screenCapture)
    : system_(accessibility), known_(accessibility), screenCapture_(screenCapture) {}

void FakeAccessibilityPermission::refresh() {
    ++refreshes_;
    if (answersAtOnce_) known_ = system_;
}

void FakeAccessibilityPermission::requestEnable() {
    ++requests_;
    if (requestGrants_) system_ = true;
    if (answersAtOnce_) known_ = system_;
}

}  // namespace nappaw
