#pragma once
// A running festival event in the den: a paper card with the event's title and its days
// done of the days asked. A stand-in until the festivals bring the real card.
#include <QWidget>

#include "base/Published.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class MacFestivalEventCard final : public QWidget {
public:
    MacFestivalEventCard(FishEventProgress event, MacFestivalOverlayState& overlay, QWidget* parent = nullptr);

    const FishEventProgress& progress() const { return event_; }
    QString titleText() const;
    QString progressText() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FishEventProgress event_;
    Subscription overlayChanges_;
};

}  // namespace nappaw
