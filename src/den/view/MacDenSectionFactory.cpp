/*
 * Hands out bare QWidgets, told apart by object name, so the den's layout can run with no real
 * sections behind it. The two pages built for a particular value keep it as a dynamic property,
 * where a caller can read it back. The router, the view state and the back action are ignored.
 */
#include "den/view/MacDenSectionFactory.hpp"

#include <QWidget>

namespace nappaw {

namespace {

// A plain region on the den's paper, named for the probes of tests.
QWidget* blankDenRegion(const char* name, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

QWidget* MacDenBlankSections::makePanoramaStrip(const MacDenSectionContext&, QWidget* parent) {
    return blankDenRegion("denPanoramaStrip", parent);
}

QWidget* MacDenBlankSections::makeSidebar(const MacDenSectionContext&, QWidget* parent) {
    return blankDenRegion("denSidebar", parent);
}

QWidget* MacDenBlankSections::makeCategoryPage(const MacDenSectionContext&, MacDenCategory, double artHeight,
                                               QWidget* parent) {
    QWidget* page = blankDenRegion("denCategoryPage", parent);
    // The height tells one build of this page from another; the category is not recorded.
    page->setProperty("artHeight", artHeight);
    return page;
}

QWidget* MacDenBlankSections::makeSettingsPage(const MacDenSectionContext&, QWidget* parent) {
    return blankDenRegion("denSettingsPage", parent);
}

QWidget* MacDenBlankSections::makeProfilePage(const MacDenSectionContext&, const std::string& itemID,
                                              std::function<void()>, QWidget* parent) {
    QWidget* page = blankDenRegion("denProfilePage", parent);
    page->setProperty("itemID", QString::fromStdString(itemID));
    return page;
}

}  // namespace nappaw
