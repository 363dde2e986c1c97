#pragma once
// The permissions, set by the test. Counts what was asked of it. With answersAtOnce off,
// refresh() and requestEnable() leave the known answer alone until the test delivers the
// next one (like a backend that waits for a reply).
#include "platform/AccessibilityPermission.hpp"

namespace nappaw {

class FakeAccessibilityPermission final : public AccessibilityPermission {
public:
    explicit FakeAccessibilityPermission(bool accessibility = false, bool screenCapture = true);

    bool accessibilityEnabled() const override { return known_; }
    void refresh() override;
    void requestEnable() override;
    bool screenCaptureAllowed() const override { return screenCapture_; }

    // What the desktop would answer now; becomes the known answer at the next refresh
    // (or at once when answersAtOnce is off and deliver() is called).
    void setSystemState(bool accessibility) { system_ = accessibility; }
    void setScreenCaptureAllowed(bool allowed) { screenCapture_ = allowed; }
    // Whether requestEnable() turns the desktop's switch on (a desktop may refuse).
    void setRequestGrants(bool grants) { requestGrants_ = grants; }
    void setAnswersAtOnce(bool atOnce) { answersAtOnce_ = atOnce; }
    // Hands over the desktop's current answer as a late reply would.
    void deliver() { known_ = system_; }

    int refreshCount() const { return refreshes_; }
    int requestCount() const { return requests_; }

private:
    bool system_;
    bool known_;
    bool screenCapture_;
    bool requestGrants_ = true;
    bool answersAtOnce_ = true;
    int refreshes_ = 0;
    int requests_ = 0;
};

}  // namespace nappaw
