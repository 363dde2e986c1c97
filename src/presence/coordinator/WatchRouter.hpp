#pragma once
// The message router of a watch link: handlers registered per channel for raw data,
// dictionary messages and requests that expect a reply. This desktop has no watch link,
// so nothing delivers through it; the coordinator still registers its channel so a link
// added later reaches it. The app makes one router and passes it by reference. Any
// thread may register or look up; every access to the tables holds the router's lock.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>

namespace nappaw {

// A byte buffer inside a watch message (distinct from a text value).
struct WatchBytes {
    std::string bytes;
    friend bool operator==(const WatchBytes&, const WatchBytes&) = default;
};
using WatchMessageValue = std::variant<std::string, WatchBytes>;
using WatchMessage = std::map<std::string, WatchMessageValue, std::less<>>;

class WatchRouter {
public:
    using DataHandler = std::function<void(const std::string& bytes)>;
    using DictHandler = std::function<void(const WatchMessage& message)>;
    using ReplyHandler = std::function<void(WatchMessage reply)>;
    using RequestHandler = std::function<void(const WatchMessage& message, ReplyHandler reply)>;

    // A handler registered again under the same channel replaces the old one.
    void setDataHandler(const std::string& channel, DataHandler handler);
    void setDictHandler(const std::string& channel, DictHandler handler);
    void setRequestHandler(const std::string& channel, RequestHandler handler);
    void removeDictHandler(const std::string& channel);

    // Copies of the registered handlers (empty when none), taken under the lock.
    DataHandler dataHandler(const std::string& channel) const;
    DictHandler dictHandler(const std::string& channel) const;
    RequestHandler requestHandler(const std::string& channel) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, DataHandler> dataHandlers_;
    std::map<std::string, DictHandler> dictHandlers_;
    std::map<std::string, RequestHandler> requestHandlers_;
};

}  // namespace nappaw
