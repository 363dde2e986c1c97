/*
 * Registers system-wide keys and turns a press into a posted call of the key's action. A key takes
 * a number, installs a handler, registers with the system and then enters the shared map as a weak
 * reference, so the map keeps no key alive. Unregistering clears that entry and the system
 * references under the registry lock, then makes the system calls outside it, on the main thread.
 */
#include "characters/MacGlobalHotKey.hpp"

#include <utility>

#include "base/RunLoop.hpp"

namespace nappaw {

MacGlobalHotKeyRegistry::MacGlobalHotKeyRegistry(GlobalHotKeys& backend, RunLoop& mainLoop)
    : backend_(backend), mainLoop_(mainLoop), mainThread_(std::this_thread::get_id()) {}

std::uint32_t MacGlobalHotKeyRegistry::peekNextID() const {
    std::lock_guard lock(lock_);
    return nextID_;
}

std::shared_ptr<MacGlobalHotKey> MacGlobalHotKey::make(MacGlobalHotKeyRegistry& registry, std::uint32_t keyCode,
                                                       std::uint32_t modifiers, std::function<void()> action) {
    std::uint32_t id;
    {
        std::lock_guard lock(registry.lock_);
        id = registry.nextID_++;  // used even when registration fails: numbers are never reused
    }
    std::shared_ptr<MacGlobalHotKey> key(new MacGlobalHotKey(registry, id, std::move(action)));

    MacGlobalHotKeyRegistry* registryPtr = &registry;
    key->handler_ = registry.backend().installPressedHandler(
        [registryPtr](const HotKeyIdentifier& identifier) { return handleEvent(*registryPtr, identifier); });
    if (!key->handler_) return nullptr;

    key->ref_ = registry.backend().registerHotKey(keyCode, modifiers, {kSignature, id});
    // The handler is already installed at this point, so it is taken out here; clearing handler_
    // keeps the destructor from removing it again.
    if (!key->ref_) {
        registry.backend().removePressedHandler(*key->handler_);
        key->handler_.reset();
        return nullptr;
    }
    std::lock_guard lock(registry.lock_);
    registry.registry_[id] = key;
    return key;
}

MacGlobalHotKey::~MacGlobalHotKey() { unregister(); }

bool MacGlobalHotKey::isRegistered() const {
    std::lock_guard lock(registry_.lock_);
    return ref_.has_value() || handler_.has_value();
}

void MacGlobalHotKey::unregister() {
    std::optional<GlobalHotKeys::HotKeyRef> ref;
    std::optional<GlobalHotKeys::HandlerRef> handler;
    {
        std::lock_guard lock(registry_.lock_);
        registry_.registry_.erase(id_);
        ref = std::exchange(ref_, std::nullopt);
        handler = std::exchange(handler_, std::nullopt);
    }
    // A second call finds both references already taken and stops here, so each is released once.
    if (!ref && !handler) return;

    // The posted call may run after the key is gone, so it captures the registry and copies of the
    // references, not this.
    MacGlobalHotKeyRegistry* registry = &registry_;
    auto systemCalls = [registry, ref, handler] {
        if (ref) registry->backend().unregisterHotKey(*ref);
        if (handler) registry->backend().removePressedHandler(*handler);
    };
    if (registry_.onMainThread()) systemCalls();
    else registry_.mainLoop().post(std::move(systemCalls));
}

int MacGlobalHotKey::handleEvent(MacGlobalHotKeyRegistry& registry, const HotKeyIdentifier& identifier) {
    if (identifier.signature != kSignature) return hotkey::kNotHandled;
    // Declared outside the locked block: if this became the last owner, the destructor would lock
    // the same non-recursive mutex.
    std::shared_ptr<MacGlobalHotKey> key;
    {
        std::lock_guard lock(registry.lock_);
        auto it = registry.registry_.find(identifier.id);
        if (it != registry.registry_.end()) key = it->second.lock();
    }
    if (!key) return hotkey::kNotHandled;
    // The action never runs inside the handler; the key stays alive until it has run.
    registry.mainLoop().post([key] {
        if (key->action_) key->action_();
    });
    return 0;
}

}  // namespace nappaw
