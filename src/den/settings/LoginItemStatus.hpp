#pragma once
// Whether the application is set to start when the user logs in. The launch-at-login row
// brings the real service over the desktop's autostart entry; until then the den reads it as
// off (no service given).
namespace nappaw {

class LoginItemStatus {
public:
    virtual ~LoginItemStatus() = default;
    virtual bool isEnabled() const = 0;
};

}  // namespace nappaw
