/*
 * Keeps three separate tables of callbacks keyed by channel name, so one channel can hold a data,
 * a dictionary and a request handler at once. One mutex guards the three tables. Nothing here
 * calls a handler: a caller runs the copy it fetched after the lock is released, so a handler may
 * itself register or remove handlers without deadlock.
 */
#include "presence/coordinator/WatchRouter.hpp"

#include <utility>

namespace nappaw {

void WatchRouter::setDataHandler(const std::string& channel, DataHandler handler) {
    std::scoped_lock guard(lock_);
    dataHandlers_[channel] = std::move(handler);
}

void WatchRouter::setDictHandler(const std::string& channel, DictHandler handler) {
    std::scoped_lock guard(lock_);
    dictHandlers_[channel] = std::move(handler);
}

void WatchRouter::setRequestHandler(const std::string& channel, RequestHandler handler) {
    std::scoped_lock guard(lock_);
    requestHandlers_[channel] = std::move(handler);
}

void WatchRouter::removeDictHandler(const std::string& channel) {
    std::scoped_lock guard(lock_);
    // Erasing an absent channel does nothing. A copy fetched earlier can still be called after the
    // removal.
    dictHandlers_.erase(channel);
}

WatchRouter::DataHandler WatchRouter::dataHandler(const std::string& channel) const {
    std::scoped_lock guard(lock_);
    auto it = dataHandlers_.find(channel);
    return it == dataHandlers_.end() ? DataHandler{} : it->second;
}

WatchRouter::DictHandler WatchRouter::dictHandler(const std::string& channel) const {
    std::scoped_lock guard(lock_);
    auto it = dictHandlers_.find(channel);
    return it == dictHandlers_.end() ? DictHandler{} : it->second;
}

WatchRouter::RequestHandler WatchRouter::requestHandler(const std::string& channel) const {
    std::scoped_lock guard(lock_);
    auto it = requestHandlers_.find(channel);
    return it == requestHandlers_.end() ? RequestHandler{} : it->second;
}

}  // namespace nappaw
