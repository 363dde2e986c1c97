#pragma once
// Live state with change notification. Views and other subsystems subscribe; they do not poll.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nappaw {

// RAII subscription: the callback stops when this goes. Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// Main-actor only. Setting an equal value notifies nobody; a callback may unsubscribe
// itself or others, or subscribe new observers, while notifications are delivered.
template <class T>
class Published {
public:
    using Callback = std::function<void(const T&)>;

    Published() : Published(T{}) {}
    explicit Published(T initial) : value_(std::move(initial)), hub_(std::make_shared<Hub>()) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // Returns true when the value changed and observers were told.
    bool set(T newValue) {
        if (newValue == value_) return false;
        value_ = std::move(newValue);
        notify();
        return true;
    }

    // Called on every later change.
    [[nodiscard]] Subscription subscribe(Callback fn) const {
        auto& hub = *hub_;
        const std::size_t id = ++hub.nextId;
        hub.entries.push_back({id, std::make_shared<Callback>(std::move(fn))});
        std::weak_ptr<Hub> weak = hub_;
        return Subscription([weak, id] {
            if (auto h = weak.lock()) h->remove(id);
        });
    }

    // Called once now with the current value, then on every change.
    [[nodiscard]] Subscription observe(Callback fn) const {
        fn(value_);
        return subscribe(std::move(fn));
    }

    std::size_t observerCount() const { return hub_->entries.size(); }

private:
    struct Entry {
        std::size_t id;
        std::shared_ptr<Callback> fn;
    };
    struct Hub {
        std::vector<Entry> entries;
        std::size_t nextId = 0;
        void remove(std::size_t id) {
            std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
        }
        bool contains(std::size_t id) const {
            for (const auto& e : entries)
                if (e.id == id) return true;
            return false;
        }
    };

    void notify() {
        // Snapshot, then skip anyone removed by an earlier callback of this round.
        auto hub = hub_;
        const std::vector<Entry> snapshot = hub->entries;
        for (const auto& entry : snapshot) {
            if (!hub->contains(entry.id)) continue;
            (*entry.fn)(value_);
        }
    }

    T value_;
    std::shared_ptr<Hub> hub_;
};

}  // namespace nappaw
