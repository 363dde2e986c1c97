#include "den/settings/view/interim/MacSettingsBlankSection.hpp"

#include <QWidget>

namespace nappaw {

QWidget* makeSettingsBlankSection(const char* name, QWidget* parent) {
    auto* blank = new QWidget(parent);
    blank->setObjectName(QString::fromLatin1(name));
    // About one row's height, so the page does not look collapsed.
    blank->setMinimumHeight(120);
    return blank;
}

}  // namespace nappaw
