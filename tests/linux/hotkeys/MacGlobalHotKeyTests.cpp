/*
 * Hot keys are made through a registry over a fake backend and a hand-driven loop, so the tests
 * decide when a press arrives and when posted work runs. A press passes from the backend to the
 * registry, which matches signature and number and posts the key's action to the loop.
 * Unregistering removes the registry entry at once, but off the main thread the backend calls wait
 * for the loop as well.
 */
#include <gtest/gtest.h>

#include <thread>

#include "characters/MacGlobalHotKey.hpp"
#include "platform/fake/FakeGlobalHotKeys.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using namespace nappaw::hotkey;

TEST(MacGlobalHotKey, KeysAreNumberedFromOneAndNeverReused) {
    ManualRunLoop loop;
    FakeGlobalHotKeys backend;
    MacGlobalHotKeyRegistry registry(backend, loop);
    auto first = MacGlobalHotKey::make(registry, kKeyCodeX, kControl | kOption, [] {});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), 1u);
    first.reset();
    auto second = MacGlobalHotKey::make(registry, kKeyCodeEscape, 0, [] {});
    EXPECT_EQ(second->id(), 2u);

    backend.setRefuseRegistrations(true);
    EXPECT_EQ(MacGlobalHotKey::make(registry, kKeyCodeX, 0, [] {}), nullptr);
    EXPECT_EQ(backend.handlerCount(), 1u) << "a refused key leaves no handler behind";
    // The numbers 1 and 2 went to the keys made above and 3 to the refused one, so 4 is next.
    EXPECT_EQ(registry.peekNextID(), 4u) << "the refused key still used its number";
}

TEST(MacGlobalHotKey, PressRunsOnlyThePressedKeyOnceAndLater) {
    ManualRunLoop loop;
    FakeGlobalHotKeys backend;
    MacGlobalHotKeyRegistry registry(backend, loop);
    int passThrough = 0, escape = 0;
    auto a = MacGlobalHotKey::make(registry, kKeyCodeX, kControl | kOption, [&] { ++passThrough; });
    auto b = MacGlobalHotKey::make(registry, kKeyCodeEscape, 0, [&] { ++escape; });

    // 0 reports the event as handled, although the action itself is still waiting in the loop.
    EXPECT_EQ(backend.press(kKeyCodeX, kControl | kOption), 0);
    EXPECT_EQ(passThrough, 0) << "actions never run inside the event handler";
    loop.runPending();
    EXPECT_EQ(passThrough, 1);
    EXPECT_EQ(escape, 0);

    a.reset();
    EXPECT_EQ(backend.press(kKeyCodeEscape, 0), 0);
    loop.runPending();
    EXPECT_EQ(escape, 1);
    EXPECT_EQ(passThrough, 1);
}

TEST(MacGlobalHotKey, ForeignOrStaleEventsArePassedOn) {
    ManualRunLoop loop;
    FakeGlobalHotKeys backend;
    MacGlobalHotKeyRegistry registry(backend, loop);
    auto key = MacGlobalHotKey::make(registry, kKeyCodeX, kControl, [] {});
    // The number is right here and the signature foreign; the next line has them the other way
    // round. Both must match.
    EXPECT_EQ(backend.deliver({0x41424344, key->id()}), kNotHandled);
    EXPECT_EQ(backend.deliver({MacGlobalHotKey::kSignature, 99}), kNotHandled);
}

TEST(MacGlobalHotKey, UnregisterIsIdempotentAndDefersSystemCallsOffTheMainThread) {
    ManualRunLoop loop;
    FakeGlobalHotKeys backend;
    MacGlobalHotKeyRegistry registry(backend, loop);
    auto key = MacGlobalHotKey::make(registry, kKeyCodeX, kControl, [] {});
    // Two calls and then the destructor must add up to one release in the backend.
    key->unregister();
    key->unregister();
    key.reset();
    EXPECT_EQ(backend.unregisterCalls, 1);
    EXPECT_EQ(backend.removeHandlerCalls, 1);

    auto other = MacGlobalHotKey::make(registry, kKeyCodeEscape, 0, [] {});
    // Joined at once, so the checks below see the state after the call but before the loop has
    // run.
    std::thread([&] { other->unregister(); }).join();
    EXPECT_FALSE(other->isRegistered()) << "the registry entry is gone at once";
    EXPECT_EQ(backend.deliver({MacGlobalHotKey::kSignature, other->id()}), kNotHandled);
    EXPECT_EQ(backend.unregisterCalls, 1) << "the system call waits for the main thread";
    loop.runPending();
    EXPECT_EQ(backend.unregisterCalls, 2);
    EXPECT_EQ(backend.registeredCount(), 0u);
}
