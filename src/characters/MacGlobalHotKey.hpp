#pragma once
// One system-wide keyboard shortcut with an action (the pass-through toggle, the manual
// wand's escape). Keys are numbered per run; a press finds its key by number, so a key
// released a moment ago never fires.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/GlobalHotKeys.hpp"

namespace nappaw {

class RunLoop;
class MacGlobalHotKey;

// What all keys of a run share: the lock, the key counter and the registry of live keys.
// Created once by the app (and by each test) and outliving its keys.
class MacGlobalHotKeyRegistry {
public:
    // Must be created on the main thread.
    MacGlobalHotKeyRegistry(GlobalHotKeys& backend, RunLoop& mainLoop);

    GlobalHotKeys& backend() { return backend_; }
    RunLoop& mainLoop() { return mainLoop_; }
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    std::uint32_t peekNextID() const;

private:
    friend class MacGlobalHotKey;
    GlobalHotKeys& backend_;
    RunLoop& mainLoop_;
    std::thread::id mainThread_;
    mutable std::mutex lock_;
    std::uint32_t nextID_ = 1;
    std::map<std::uint32_t, std::weak_ptr<MacGlobalHotKey>> registry_;
};

class MacGlobalHotKey : public std::enable_shared_from_this<MacGlobalHotKey> {
public:
    // "PWHK" as one big-endian code.
    static constexpr std::uint32_t kSignature = 0x5057484B;

    // Creates and registers a key; nullptr when the system refuses it.
    static std::shared_ptr<MacGlobalHotKey> make(MacGlobalHotKeyRegistry& registry, std::uint32_t keyCode,
                                                 std::uint32_t modifiers, std::function<void()> action);
    ~MacGlobalHotKey();
    MacGlobalHotKey(const MacGlobalHotKey&) = delete;
    MacGlobalHotKey& operator=(const MacGlobalHotKey&) = delete;

    // Safe more than once and from any thread; the system calls happen on the main thread.
    void unregister();

    std::uint32_t id() const { return id_; }
    bool isRegistered() const;

    // The pressed handler every key installs.
    static int handleEvent(MacGlobalHotKeyRegistry& registry, const HotKeyIdentifier& identifier);

private:
    MacGlobalHotKey(MacGlobalHotKeyRegistry& registry, std::uint32_t id, std::function<void()> action)
        : registry_(registry), id_(id), action_(std::move(action)) {}

    MacGlobalHotKeyRegistry& registry_;
    std::uint32_t id_;
    std::optional<GlobalHotKeys::HotKeyRef> ref_;
    std::optional<GlobalHotKeys::HandlerRef> handler_;
    std::function<void()> action_;
};

}  // namespace nappaw
