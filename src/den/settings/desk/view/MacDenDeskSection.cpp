#include "den/settings/desk/view/MacDenDeskSection.hpp"

#include <functional>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "den/MacDenViewState.hpp"
#include "den/plays/view/MacDirectDesktopPlayCard.hpp"
#include "den/plays/view/MacHapticStrengthChips.hpp"
#include "den/plays/view/MacModifierKeyChips.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "den/settings/desk/MacDeskOwners.hpp"
#include "den/settings/desk/view/MacDockIconChip.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "menubar/icon/view/QtDockIconArtist.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr int kDeskFieldPadH = 10;
constexpr int kDeskFieldPadV = 6;
constexpr int kDeskTrailingSpacing = 6;

// Trailing controls of a row side by side, vertically centred.
QWidget* deskTrailing(const std::vector<QWidget*>& items, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kDeskTrailingSpacing);
    for (QWidget* item : items) row->addWidget(item, 0, Qt::AlignVCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

MacCalmRow* deskRow(const MacDeskRowText& text, QWidget* trailing, PaperEnvironment environment) {
    return new MacCalmRow(text.icon, text.title, text.subtitle, false, trailing, environment);
}

// A switch over an owner's value.
MacSettingsSwitch* deskSwitch(std::function<bool()> get, std::function<void(bool)> set, PaperEnvironment environment) {
    return new MacSettingsSwitch(std::move(get), std::move(set), environment);
}

// The name field: bold caption ink on a paper capsule, exactly 112 wide.
QLineEdit* deskPetNameField() {
    auto* field = new QLineEdit();
    PaperFontSpec font = MacType::caption;
    font.weight = PaperFontWeight::bold;
    field->setFont(paperQFont(font));
    field->setPlaceholderText(paperText(MacDenDeskTexts::petNamePlaceholder()));
    field->setAccessibleName(paperText(MacDenDeskTexts::petNameRow(false).title));
    field->setFrame(false);
    const int height = field->fontMetrics().height() + 2 * kDeskFieldPadV;
    field->setFixedSize(MacDenDeskSection::kPetNameFieldWidth, height);
    const QColor paper = paperColor(PaperInk::paper);
    const QColor ink = paperColor(PaperInk::ink);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: %3px; "
                                        "padding: 0px %4px; }")
                             .arg(paper.name(), ink.name())
                             .arg(height / 2)
                             .arg(kDeskFieldPadH));
    return field;
}

}  // namespace

MacDenDeskSection::MacDenDeskSection(MacDenDeskSettings& desk, Services services, QWidget* parent)
    : QWidget(parent), desk_(desk), services_(std::move(services)) {
    build();
}

MacDenDeskSection::MacDenDeskSection(MacDenViewState& state, MacDenDeskSettings::Services deskServices,
                                     Services services, QWidget* parent)
    : QWidget(parent),
      ownedDesk_(std::make_unique<MacDenDeskSettings>(state, std::move(deskServices))),
      desk_(*ownedDesk_),
      services_(std::move(services)) {
    build();
}

MacDenDeskSection::~MacDenDeskSection() = default;

void MacDenDeskSection::build() {
    MacDenDeskSettings& desk = desk_;
    const MacDenDeskSettings::Services& linked = desk.services();
    MacDenViewState& state = desk.state();
    const PaperEnvironment environment = services_.environment;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. Dock icon.
    std::vector<QWidget*> chips;
    for (const MacDockIconStyle style : {MacDockIconStyle::paw, MacDockIconStyle::near, MacDockIconStyle::activePet}) {
        auto* chip = new MacDockIconChip(style, [&desk, style] { desk.selectDockIconStyle(style); }, environment);
        dockIconChips_.push_back(chip);
        chips.push_back(chip);
    }
    dockIconRow_ = deskRow(desk.dockIconRow(), deskTrailing(chips, this), environment);
    column->addWidget(dockIconRow_);

    // 2. Pet name.
    petNameField_ = deskPetNameField();
    petNameSaveButton_ =
        new MacTextButton(MacDenDeskTexts::petNameSaveTitle(), false, [&desk] { desk.savePetName(); }, environment);
    petNameRow_ = deskRow(desk.petNameRow(), deskTrailing({petNameField_, petNameSaveButton_}, this), environment);
    connect(petNameField_, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.petNameDraft.set(text.toStdString()); });
    connect(petNameField_, &QLineEdit::returnPressed, this, [&desk] { desk.savePetName(); });
    column->addWidget(petNameRow_);

    // 3. Wand key, 4. haptics: the pickers are bound to their owners.
    wandKeyChips_ = new MacModifierKeyChips(linked.wandInput, environment);
    wandKeyRow_ = deskRow(desk.wandKeyRow(), wandKeyChips_, environment);
    column->addWidget(wandKeyRow_);
    hapticChips_ = new MacHapticStrengthChips(linked.haptics, environment);
    hapticsRow_ = deskRow(desk.hapticsRow(), hapticChips_, environment);
    column->addWidget(hapticsRow_);

    // 5. Pass-through.
    MacDeskOwners& world = linked.owners;
    passThroughSwitch_ = deskSwitch([&world] { return world.isPassThroughModeEnabled().value(); },
                                    [&desk](bool on) { desk.setPassThroughModeEnabled(on); }, environment);
    passThroughRow_ = deskRow(desk.passThroughRow(), passThroughSwitch_, environment);
    passThroughSwitch_->setSpokenName(desk.passThroughRow().title);
    column->addWidget(passThroughRow_);

    // 6. Hide, 7. full screen.
    hideSwitch_ = deskSwitch([&desk] { return desk.isDesktopHidden(); },
                             [&desk](bool on) { desk.setDesktopHidden(on); }, environment);
    hideRow_ = deskRow(desk.hideRow(), hideSwitch_, environment);
    hideSwitch_->setSpokenName(desk.hideRow().title);
    column->addWidget(hideRow_);
    fullscreenSwitch_ = deskSwitch([&desk] { return desk.autoHideInFullscreen(); },
                                   [&desk](bool on) { desk.setAutoHideInFullscreen(on); }, environment);
    fullscreenRow_ = deskRow(desk.fullscreenRow(), fullscreenSwitch_, environment);
    fullscreenSwitch_->setSpokenName(desk.fullscreenRow().title);
    column->addWidget(fullscreenRow_);

    // 8. Launch at login.
    launchAtLoginSwitch_ = deskSwitch([&state] { return state.launchAtLogin.value(); },
                                      [&desk](bool on) { desk.setLaunchAtLogin(on); }, environment);
    launchAtLoginRow_ = deskRow(desk.launchAtLoginRow(), launchAtLoginSwitch_, environment);
    launchAtLoginSwitch_->setSpokenName(desk.launchAtLoginRow().title);
    column->addWidget(launchAtLoginRow_);

    // 9. The desktop plays card.
    if (services_.capabilities != nullptr) {
        column->addSpacing(kPlaysCardGap);
        playsCard_ = new MacDirectDesktopPlayCard(*services_.capabilities, services_.systemAudioAvailable,
                                                  environment, this, services_.requestScreenCapture);
        column->addWidget(playsCard_);
    }
    column->addStretch(1);

    if (MacDockIconManager* icons = linked.dockIcons) {
        subscriptions_.push_back(icons->style().subscribe([this](const MacDockIconStyle&) { refreshDockChips(); }));
        subscriptions_.push_back(icons->isDarkAppearance().subscribe([this](bool) { refreshDockChips(); }));
        subscriptions_.push_back(icons->previewRevision().subscribe([this](int) { refreshDockChips(); }));
    }
    refreshDockChips();
    subscriptions_.push_back(state.petNameDraft.subscribe([this](const std::string&) { refreshPetName(); }));
    subscriptions_.push_back(state.petNameSaved.subscribe([this](bool) { refreshPetName(); }));
    refreshPetName();
    const auto passThrough = [this](auto&&...) { refreshPassThrough(); };
    const auto hiding = [this](auto&&...) { refreshHiding(); };
    subscriptions_.push_back(linked.wandInput.modifierKey().subscribe(passThrough));
    subscriptions_.push_back(world.isPassThroughModeEnabled().subscribe(passThrough));
    subscriptions_.push_back(world.isManuallyHidden().subscribe(hiding));
    subscriptions_.push_back(world.location().subscribe(hiding));
    subscriptions_.push_back(world.autoHideInFullscreen().subscribe(hiding));
    refreshHiding();
    subscriptions_.push_back(state.launchAtLogin.subscribe([this](bool) { refreshLaunchAtLogin(); }));
    subscriptions_.push_back(
        state.launchAtLoginMessage.subscribe([this](const std::optional<std::string>&) { refreshLaunchAtLogin(); }));
    refreshLaunchAtLogin();
}

void MacDenDeskSection::refreshDockChips() {
    MacDockIconManager* icons = desk_.services().dockIcons;
    const std::optional<MacDockIconStyle> chosen = desk_.dockIconStyle();
    const bool dark = icons != nullptr && icons->isDarkAppearance().value();
    const std::string skinID = desk_.dockPreviewSkinID();
    for (MacDockIconChip* chip : dockIconChips_) {
        chip->setSelected(chosen == chip->style());
        QImage preview;
        if (icons != nullptr) {
            const DockPictureRef picture = icons->previewImage(chip->style(), skinID);
            if (const auto* drawn = dynamic_cast<const QtDockPicture*>(picture.get())) preview = drawn->image();
        }
        chip->setPreview(std::move(preview), dark);
    }
}

void MacDenDeskSection::refreshPetName() {
    const QString draft = QString::fromStdString(desk_.state().petNameDraft.value());
    if (petNameField_->text() != draft) petNameField_->setText(draft);
    petNameRow_->setSubtitle(desk_.petNameRow().subtitle);
}

void MacDenDeskSection::refreshPassThrough() {
    passThroughRow_->setSubtitle(desk_.passThroughRow().subtitle);
    passThroughSwitch_->refresh();
}

void MacDenDeskSection::refreshHiding() {
    hideSwitch_->refresh();
    hideSwitch_->setEnabled(desk_.isHideSwitchEnabled());
    fullscreenSwitch_->refresh();
}

void MacDenDeskSection::refreshLaunchAtLogin() {
    launchAtLoginSwitch_->refresh();
    launchAtLoginRow_->setSubtitle(desk_.launchAtLoginRow().subtitle);
}

}  // namespace nappaw
