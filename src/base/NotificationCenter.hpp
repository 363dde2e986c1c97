#pragma once
// Named in-process notifications (for example "com.quorvel.nappaw.macMotionParamsChanged").
// Main-actor only; one instance is created by the app and passed by reference.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/Published.hpp"

namespace nappaw {

class NotificationCenter {
public:
    NotificationCenter();
    using Handler = std::function<void()>;

    void post(const std::string& name);
    [[nodiscard]] Subscription observe(const std::string& name, Handler handler);

private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace nappaw
