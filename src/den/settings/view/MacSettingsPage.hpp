#pragma once
// The den's settings page: the header (title and tab strip, the hairline) fixed on top of a
// column that scrolls by itself and shows the chosen tab's sections. Choosing another tab
// builds a fresh column that starts at its top; pressing the chosen tab again brings the
// column back to its top (an ease-out of 0.2 s, at once under reduce motion). The page
// follows whether the column is scrolled for the hairline, runs the page's appear and
// disappear duties, and presents the QR pairing sheet while the den's state asks for it.
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/MacSettingsTab.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QScrollArea;

namespace nappaw {

class AppGroupSuite;
class LoginItem;
class MacDenRouter;
class MacDirectUpdater;
class MacSettingsHeaderView;
class MacSettingsPageModel;
struct MacDenViewState;

class MacSettingsPage final : public QWidget {
public:
    // Builds a tab's sections, parented to `parent`; null or empty: plain paper stands in.
    using SectionMaker = std::function<QWidget*(QWidget* parent)>;
    // Builds the QR pairing sheet; the sheet calls onDismiss when it closes itself.
    using SheetMaker = std::function<QWidget*(std::function<void()> onDismiss, QWidget* parent)>;

    struct Services {
        MacDenRouter& router;
        MacDenViewState& state;
        // Its run loop drives the animations and gives wall-clock now.
        PaperEnvironment environment;
        const AppGroupSuite& suites;
        // The presence store's pet name (read each time the page comes on screen).
        std::function<std::string()> petName;
        // The red dot of a waiting update on `more`; none: no dot.
        const MacDirectUpdater* updater = nullptr;
        // Launch at login; none: off.
        const LoginItem* loginItem = nullptr;
        std::function<void()> refreshNotificationAuthorization;
        SectionMaker makeCareSection;
        SectionMaker makeDevicesSection;
        SheetMaker makeQRPairingSheet;
        // The desk tab's section, and the more tab's group with its footer.
        SectionMaker makeDeskSection;
        SectionMaker makeMoreSection;
    };

    explicit MacSettingsPage(Services services, QWidget* parent = nullptr);
    ~MacSettingsPage() override;

    MacSettingsHeaderView& header() const { return *header_; }
    QScrollArea& column() const { return *column_; }
    // The chosen tab's sections as built now.
    QWidget* tabContent() const { return tabContent_; }
    // The presented sheet, or null.
    QWidget* sheet() const { return sheet_; }
    bool isScrollingToTop() const { return scrollFrames_.active(); }

    // The page's duties, also run by its show and hide.
    void settingsPageDidAppear();
    void settingsPageDidDisappear();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutParts();
    void rebuildColumn();
    QWidget* makeTabContent(MacSettingsTab tab, QWidget* parent);
    void scrollSettingsToTop();
    void scrollTick();
    void refreshTabs();
    void presentSheet(bool shown);
    // False once the den's state is gone (the den view tears down before its children).
    bool stateAlive() const { return !stateLifetime_.expired(); }

    Services services_;
    std::weak_ptr<const bool> stateLifetime_;
    std::unique_ptr<MacSettingsPageModel> model_;
    MacSettingsHeaderView* header_ = nullptr;
    QScrollArea* column_ = nullptr;
    QWidget* tabContent_ = nullptr;
    QWidget* sheetHost_ = nullptr;
    QWidget* sheet_ = nullptr;

    double scrollFrom_ = 0;
    double scrollStart_ = 0;
    TimerHandle scrollFrames_;

    Subscription tabSub_;
    Subscription scrolledSub_;
    Subscription resetSub_;
    Subscription sheetSub_;
    Subscription phaseSub_;
    Subscription dismissedSub_;
};

}  // namespace nappaw
