#pragma once
// Plain paper in place of a settings tab's sections that are not built yet (the desk and
// more tabs until their rows come, and any tab whose section the app did not hand in).
class QWidget;

namespace nappaw {

// name: the object name tests find it by, e.g. "settingsBlank.desk".
QWidget* makeSettingsBlankSection(const char* name, QWidget* parent);

}  // namespace nappaw
