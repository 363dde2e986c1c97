#pragma once
// The devices card of the den's settings page: pairing capsule and headline, the device row,
// and the pairing controls. Rebuilt whenever the presence store or the den's pairing fields
// change; every control hands its action to the section.
#include <memory>
#include <string>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/devices/MacDevicesBlock.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;
class QVBoxLayout;

namespace nappaw {

class MacDeviceRowView;
class MacDevicesSection;
class MacInkButton;
class MacSquishSwitch;
class MacTextButton;

class MacDevicesSectionView final : public QWidget {
public:
    static constexpr double kPaddingPt = 18;
    static constexpr double kSpacingPt = 14;
    static constexpr double kCornerRadiusPt = 24;

    // The section outlives the view.
    MacDevicesSectionView(MacDevicesSection& section, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDevicesSectionView() override;

    // What the card shows now.
    const MacDevicesBlock& block() const { return block_; }
    MacDeviceRowView& deviceRow() const { return *row_; }
    // The capsule's and the headline's texts as drawn.
    QLabel& capsuleLabel() const { return *capsule_; }
    QLabel& titleLabel() const { return *title_; }
    QLabel& subtitleLabel() const { return *subtitle_; }
    // Null while the card does not show them.
    MacInkButton* scanButton() const;
    MacTextButton* rescanButton() const;
    MacTextButton* exitButton() const;
    MacTextButton* reconnectButton() const;
    MacSquishSwitch* followSwitch() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Parts;
    void rebuild();

    MacDevicesSection& section_;
    PaperEnvironment environment_;
    MacDevicesBlock block_;
    std::unique_ptr<Parts> parts_;
    QLabel* capsule_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    MacDeviceRowView* row_ = nullptr;
    Published<bool> followValue_{false};
    Subscription presenceSub_;
    Subscription messageSub_;
    Subscription claimingSub_;
};

}  // namespace nappaw
