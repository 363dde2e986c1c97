#pragma once
// A skin previewed in a fixed pose (tray popover, main window, item profile page): a
// CharacterView that ticks every 0.25 s from when it is first shown, so the pose breathes.
#include <QWidget>

#include <optional>
#include <string>

#include "base/RunLoop.hpp"
#include "characters/CharacterState.hpp"

namespace nappaw {

class CharacterView;
class NotificationCenter;
class SkinCatalog;

class AnimatedCharacterView : public QWidget {
public:
    static constexpr double kTickSeconds = 0.25;
    // Seconds from 1970-01-01 to the animation clock's origin, 2001-01-01 00:00 UTC.
    static constexpr double kReferenceDateEpochSeconds = 978'307'200.0;

    AnimatedCharacterView(const SkinCatalog& catalog, NotificationCenter& notifications, RunLoop& loop,
                          QWidget* parent = nullptr);

    void setState(CharacterState state);
    void setSizePt(double sizePt);
    void setSkinID(std::optional<std::string> skinID);

    CharacterState state() const { return state_; }
    const CharacterView& characterView() const { return *view_; }
    bool isTicking() const { return tick_.active(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tick();

    RunLoop& loop_;
    CharacterView* view_;  // child, owned by Qt
    CharacterState state_ = CharacterState::idle;
    TimerHandle tick_;
};

}  // namespace nappaw
