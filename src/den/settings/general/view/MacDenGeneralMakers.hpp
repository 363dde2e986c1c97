#pragma once
// The makers the more group takes for the general rows of one den window: each builds its
// bare widget parented to the given parent (the group adds the paddings). The rows of one
// den share one model over that den's view state, kept as long as a maker or a row is.
// Also the desktop's two services the rows need when the app gives none: the clipboard's
// plain text and opening a web page in the default browser.
#include <functional>
#include <string>

#include "den/settings/general/DenGeneralRows.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QWidget;

namespace nappaw {

class MacUpdaterControls;
struct MacDenViewState;

struct MacDenGeneralRowMakers {
    using RowMaker = std::function<QWidget*(QWidget* parent)>;
    RowMaker makeHowToPlay;
    RowMaker makeUpdateRow;
    RowMaker makeShareRow;
    RowMaker makeStatisticsRow;
    RowMaker makeAboutRow;
};

// The den's state and the updater outlive the makers and the rows they build. An empty
// copyText or openURL in the services is filled with the desktop's.
MacDenGeneralRowMakers denGeneralRowMakers(MacDenViewState& state, DenGeneralServices services,
                                           MacUpdaterControls& updater, PaperEnvironment environment);

// Replaces the clipboard's contents with the text (QGuiApplication's clipboard).
void copyTextToDesktopClipboard(const std::string& text);
// Opens an http(s) address in the default browser (QDesktopServices); other addresses are
// not handed on.
void openWebPage(const std::string& url);
// The updater's opener: a web page as above, or a local file (the downloaded package) given
// as a file:// address, in the desktop's default application.
void openWebPageOrFile(const std::string& url);

}  // namespace nappaw
