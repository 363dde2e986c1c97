#pragma once
// The how-to-play window below its widgets: five rows that explain the plays
// (naming the wand key the user chose, the key that clicks through the pet for
// a moment and the pet's name) and three actions, each of which closes the
// window. Main actor only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Published.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

class PlaygroundWorld;

// What the window reads of the world and asks of it.
class MacHowToPlayWorld {
public:
    virtual ~MacHowToPlayWorld() = default;
    virtual const Published<WandModifierKey>& modifierKey() const = 0;
    virtual std::string petName() const = 0;
    // The 10-second wand play runs (its end lies ahead).
    virtual bool isManualWandActive() const = 0;
    virtual void startManualWand(double seconds) = 0;
    virtual void stopManualWand() = 0;
    // Shows the pet again when hidden, calls it back, and shows the wand
    // tutorial's hint.
    virtual void showWandTutorialAgain() = 0;
    // The first-run onboarding again (fronts it when it is open).
    virtual void replayOnboarding() = 0;
};

// The application's world and wand monitor behind the window, and its way to
// the onboarding window.
class PlaygroundHowToPlayWorld final : public MacHowToPlayWorld {
public:
    // The world outlives this; replayOnboarding shows the onboarding again as a
    // replay (empty: nothing).
    PlaygroundHowToPlayWorld(PlaygroundWorld& world, std::function<void()> replayOnboarding)
        : world_(world), replayOnboarding_(std::move(replayOnboarding)) {}

    const Published<WandModifierKey>& modifierKey() const override;
    std::string petName() const override;
    bool isManualWandActive() const override;
    void startManualWand(double seconds) override;
    void stopManualWand() override;
    void showWandTutorialAgain() override;
    void replayOnboarding() override;

private:
    PlaygroundWorld& world_;
    std::function<void()> replayOnboarding_;
};

struct MacHowToPlayRow {
    std::string symbol;
    std::string title;
    std::string subtitle;
    friend bool operator==(const MacHowToPlayRow&, const MacHowToPlayRow&) = default;
};

class MacHowToPlay {
public:
    static constexpr double kWidthPt = 420;
    static constexpr double kHeightPt = 470;
    static constexpr double kManualWandSeconds = 10;

    // The world outlives this; dismiss closes the window.
    MacHowToPlay(MacHowToPlayWorld& world, std::function<void()> dismiss);

    static std::string title();
    static std::string closeLabel();
    static std::string replayTitle();
    static std::string tutorialTitle();
    // The rows for a wand key and a pet name.
    static std::vector<MacHowToPlayRow> rows(WandModifierKey wandKey, const std::string& petName);

    std::vector<MacHowToPlayRow> rows() const;
    // "停止 (Esc)" while the 10-second play runs, else "逗 ta 10 秒".
    std::string wandButtonTitle() const;

    // Stops a running play or starts one of 10 s; then closes.
    void toggleManualWand();
    // Closes first, then the onboarding again.
    void replayOnboarding();
    // The tutorial's hint again; then closes.
    void showTutorialAgain();

    MacHowToPlayWorld& world() const { return world_; }

private:
    void dismiss() const;

    MacHowToPlayWorld& world_;
    std::function<void()> dismiss_;
};

}  // namespace nappaw
