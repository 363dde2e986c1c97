#pragma once
// The card that lists how fish are earned on a kind of device. A short paper card until the
// fish economy brings the full one.
#include <QWidget>

#include "fish/wire/FishWire.hpp"

namespace nappaw {

class FishHowToEarnCard : public QWidget {
public:
    explicit FishHowToEarnCard(FishFactDevice device, QWidget* parent = nullptr);

    FishFactDevice device() const { return device_; }
    // The title and the lines, in order.
    QStringList lines() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FishFactDevice device_;
};

}  // namespace nappaw
