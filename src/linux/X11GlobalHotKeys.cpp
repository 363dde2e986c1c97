/*
 * Turns key presses grabbed on the root window into handler calls on the main loop.
 * registerHotKey() translates key and modifiers to X terms, takes the grabs and records them in
 * grabs_, which the reader thread searches under grabsMutex_ for each press. A match is posted as
 * an identifier, and Dispatcher then offers it to the installed handlers. The handler list has no
 * lock, so handlers must be installed and removed on the main loop's thread.
 */
#include "linux/X11GlobalHotKeys.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace nappaw {

namespace {
constexpr std::uint32_t kKeysymX = 0x0078;
constexpr std::uint32_t kKeysymEscape = 0xff1b;

// Lock keys must not defeat a shortcut, so every grab is repeated with them.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                           XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these bits of a press are compared. Control+Shift with Caps Lock on arrives as 0x7 and is
// reduced to 0x5, the mask stored in the grab.
constexpr std::uint16_t kRelevantMods =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Just these two keys can be registered; any other code makes registerHotKey() return nullopt.
std::optional<std::uint32_t> keysymFor(std::uint32_t keyCode) {
    switch (keyCode) {
        case hotkey::kKeyCodeX: return kKeysymX;
        case hotkey::kKeyCodeEscape: return kKeysymEscape;
        default: return std::nullopt;
    }
}

// Option maps to Mod1 and Command to Mod4, where Alt and Super usually sit. Unknown bits are
// dropped.
std::uint16_t modMaskFor(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & hotkey::kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hotkey::kControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hotkey::kOption) mask |= XCB_MOD_MASK_1;
    if (modifiers & hotkey::kCommand) mask |= XCB_MOD_MASK_4;
    return mask;
}
}  // namespace

void X11GlobalHotKeys::Dispatcher::dispatch(const HotKeyIdentifier& identifier) const {
    // A copy, so a handler may install or remove handlers while this runs; one removed meanwhile
    // is still called in this round. The newest handler is asked first, and the first that does
    // not answer kNotHandled ends the search.
    const auto snapshot = handlers;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (it->second(identifier) != hotkey::kNotHandled) return;
}

X11GlobalHotKeys::X11GlobalHotKeys(RunLoop& mainLoop, std::string displayName) : mainLoop_(mainLoop) {
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    if (!name) {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) return;
    }
    xcb_connection_t* c = xcb_connect(name, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        xcb_disconnect(c);
        return;
    }
    // Assigned only once the connection and the pipe both exist: a null connection_ is what
    // available() and the destructor go by. The thread starts last because it uses both at once.
    connection_ = c;
    // The grabs go on the root window of the display's first screen.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    symbols_ = xcb_key_symbols_alloc(c);
    reader_ = std::thread([this] { readLoop(); });
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    if (!connection_) return;
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(wakePipe_[1], &byte, 1);
    // The reader must be gone before the connection and pipe it uses are released. After the join,
    // grabs_ can be read without the lock.
    reader_.join();
    for (const auto& [ref, grab] : grabs_) ungrab(grab);
    xcb_flush(connection_);
    if (symbols_) xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::optional<GlobalHotKeys::HandlerRef> X11GlobalHotKeys::installPressedHandler(PressedHandler handler) {
    if (!connection_) return std::nullopt;
    // Handlers and hot keys draw from one counter, so no number is given out twice.
    const HandlerRef ref = nextRef_++;
    dispatcher_->handlers.emplace_back(ref, std::move(handler));
    return ref;
}

void X11GlobalHotKeys::removePressedHandler(HandlerRef ref) {
    std::erase_if(dispatcher_->handlers, [ref](const auto& h) { return h.first == ref; });
}

std::optional<GlobalHotKeys::HotKeyRef> X11GlobalHotKeys::registerHotKey(std::uint32_t keyCode,
                                                                         std::uint32_t modifiers,
                                                                         HotKeyIdentifier identifier) {
    if (!connection_) return std::nullopt;
    const auto keysym = keysymFor(keyCode);
    if (!keysym) return std::nullopt;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, *keysym);
    if (!codes) return std::nullopt;
    // The keysym may sit on several keys; the first is used. XCB_NO_SYMBOL ends the list, so
    // finding it here means there is no key.
    const xcb_keycode_t keycode = codes[0];
    std::free(codes);
    if (keycode == XCB_NO_SYMBOL) return std::nullopt;

    const Grab grab{keycode, modMaskFor(modifiers), identifier};
    for (std::uint16_t lock : kLockVariants) {
        // Checked, because a refusal has to be known before the hot key is reported as registered.
        // Each variant costs a round trip.
        auto cookie = xcb_grab_key_checked(connection_, 1, root_, grab.modMask | lock, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            // Another client holds this shortcut: leave nothing half-grabbed.
            std::free(error);
            // Covers all four variants, even those not reached yet; releasing a combination this
            // client does not hold has no effect.
            ungrab(grab);
            xcb_flush(connection_);
            return std::nullopt;
        }
    }
    std::lock_guard lock(grabsMutex_);
    const HotKeyRef ref = nextRef_++;
    grabs_[ref] = grab;
    return ref;
}

void X11GlobalHotKeys::unregisterHotKey(HotKeyRef ref) {
    Grab grab;
    {
        // The entry leaves the map first, so the reader stops matching it at once. The lock is not
        // held for the X requests.
        std::lock_guard lock(grabsMutex_);
        auto it = grabs_.find(ref);
        if (it == grabs_.end()) return;
        grab = it->second;
        grabs_.erase(it);
    }
    ungrab(grab);
    // No reply is awaited, so without the flush the release could stay in xcb's buffer.
    xcb_flush(connection_);
}

void X11GlobalHotKeys::ungrab(const Grab& grab) {
    for (std::uint16_t lock : kLockVariants)
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.modMask | lock);
}

void X11GlobalHotKeys::readLoop() {
    const int xfd = xcb_get_file_descriptor(connection_);
    // Held weakly, so a press still queued on the main loop after this object is gone reaches no
    // handler.
    std::weak_ptr<Dispatcher> weakDispatcher = dispatcher_;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events made with SendEvent and is not part of the type.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                const std::uint16_t mods = press->state & kRelevantMods;
                std::optional<HotKeyIdentifier> hit;
                {
                    std::lock_guard lock(grabsMutex_);
                    // The modifiers must match exactly. The search does not stop at a hit, so
                    // among equal entries the one with the highest ref wins.
                    for (const auto& [ref, grab] : grabs_)
                        if (grab.keycode == press->detail && grab.modMask == mods) hit = grab.identifier;
                }
                if (hit) {
                    mainLoop_.post([weakDispatcher, id = *hit] {
                        if (auto dispatcher = weakDispatcher.lock()) dispatcher->dispatch(id);
                    });
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) return;
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Only the destructor writes to this pipe, so a byte means the end and need not be read.
        if (fds[1].revents & POLLIN) return;
    }
}

}  // namespace nappaw
