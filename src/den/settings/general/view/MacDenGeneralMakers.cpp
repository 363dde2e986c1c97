/*
 * Supplies the makers for the general rows and the desktop functions for copying text and opening
 * addresses. denGeneralRowMakers first completes the services, then moves them into one shared
 * model, and each maker builds a fresh widget when called. The update row works on the updater
 * directly and takes no part in that model.
 */
#include "den/settings/general/view/MacDenGeneralMakers.hpp"

#include <memory>
#include <string_view>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "den/settings/general/view/MacDenGeneralRows.hpp"
#include "den/settings/general/view/MacDenUpdateCard.hpp"

namespace nappaw {

void copyTextToDesktopClipboard(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

void openWebPage(const std::string& url) {
    // Strict mode makes a malformed address invalid instead of having Qt repair it. QUrl gives the
    // scheme in lower case, so the comparison below also matches "HTTPS".
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != "https" && address.scheme() != "http")) return;
    QDesktopServices::openUrl(address);
}

void openWebPageOrFile(const std::string& url) {
    // The updater names its package "file://" + the path as it is on disk.
    constexpr std::string_view kFilePrefix = "file://";
    if (url.starts_with(kFilePrefix)) {
        // fromLocalFile takes the rest as a plain path, so a "#" or "%" in a file name stays part
        // of the name and is not read as URL syntax.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(url.substr(kFilePrefix.size()))));
        return;
    }
    openWebPage(url);
}

MacDenGeneralRowMakers denGeneralRowMakers(MacDenViewState& state, DenGeneralServices services,
                                           MacUpdaterControls& updater, PaperEnvironment environment) {
    // Must come before the services are moved into the model, which is what the rows call.
    if (!services.copyText) services.copyText = copyTextToDesktopClipboard;
    if (!services.openURL) services.openURL = openWebPage;
    auto rows = std::make_shared<DenGeneralRows>(state, std::move(services));
    return MacDenGeneralRowMakers{
        .makeHowToPlay = [rows, environment](QWidget* parent) -> QWidget* {
            return new MacDenHowToPlayBlock(rows, environment, parent);
        },
        .makeUpdateRow = [&updater, environment](QWidget* parent) -> QWidget* {
            return new MacDenUpdateCard(updater, environment, parent);
        },
        .makeShareRow = [rows, environment](QWidget* parent) -> QWidget* {
            return new MacDenShareRow(rows, environment, parent);
        },
        .makeStatisticsRow = [rows, environment](QWidget* parent) -> QWidget* {
            return new MacDenStatisticsRow(rows, environment, parent);
        },
        .makeAboutRow = [rows, environment](QWidget* parent) -> QWidget* {
            return new MacDenAboutRow(rows, environment, parent);
        }};
}

}  // namespace nappaw
