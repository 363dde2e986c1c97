/*
 * Keeps values in a map and their keys in a queue in order of first insertion, both under one
 * mutex. Every key in the map is in the queue exactly once, and eviction relies on that.
 */
#pragma once
// A small thread-safe cache with a count limit; when full, the oldest entry makes room.
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

template <class Value>
class BoundedCache {
public:
    explicit BoundedCache(std::size_t countLimit) : limit_(countLimit) {}

    // Returns a copy, so the result stays valid after the entry is evicted. A lookup does not make
    // an entry younger.
    std::optional<Value> find(std::string_view key) const {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    void insert(const std::string& key, Value value) {
        std::lock_guard lock(mutex_);
        // Overwriting keeps the key's place in the queue. With a limit of 2, inserting a, b, a, c
        // evicts a.
        if (const auto it = values_.find(key); it != values_.end()) {
            it->second = std::move(value);
            return;
        }
        // With a limit of 0 the queue is empty, which ends the loop; nothing is then stored.
        while (!order_.empty() && values_.size() >= limit_) {
            values_.erase(order_.front());
            order_.pop_front();
        }
        if (limit_ == 0) return;
        values_.emplace(key, std::move(value));
        order_.push_back(key);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        values_.clear();
        order_.clear();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    std::deque<std::string> order_;
};

}  // namespace nappaw
