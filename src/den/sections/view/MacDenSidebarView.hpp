#pragma once
// The den's sidebar list: two headers, each over its rows of categories. A row shows the
// category's title, its count and, in the settings row, the red dot of a waiting update; the
// router's category is filled brown. Rows are buttons named by their titles. Rebuilt from
// the sections whenever they change or the category moves. Put it in a scroll view.
#include <functional>
#include <map>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "base/Published.hpp"
#include "den/MacDenCategory.hpp"
#include "den/sections/DenSidebarModel.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class DenSections;
class MacSquishPress;

class MacDenSidebarRowButton final : public QAbstractButton {
public:
    MacDenSidebarRowButton(DenSidebarRow row, PaperEnvironment environment, QWidget* parent);
    const DenSidebarRow& row() const { return row_; }
    void setRow(DenSidebarRow row);
    QSize sizeHint() const override;
    // Where the red dot is drawn (empty without one).
    QRectF redDotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DenSidebarRow row_;
    MacSquishPress* press_;
};

class MacDenSidebarView final : public QWidget {
public:
    static constexpr double kInsetPt = 12;
    static constexpr double kSpacingPt = 4;

    MacDenSidebarView(DenSections& sections, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenSidebarView() override;

    // The router's category; the row of it is selected.
    void setCategory(MacDenCategory category);
    MacDenCategory category() const { return category_; }

    // A press: the router's new category (only when it changes), then always the lily
    // panel's close.
    std::function<void(MacDenCategory)> onSelectCategory;
    std::function<void()> onCloseLilyPanel;

    const std::vector<DenSidebarSection>& sections() const { return shown_; }
    MacDenSidebarRowButton* rowButton(MacDenCategory category) const;
    // The headers' frames, in order.
    std::vector<QRectF> headerRects() const { return headerRects_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutRows();
    void pressed(MacDenCategory category);

    DenSections& sections_;
    PaperEnvironment environment_;
    MacDenCategory category_ = kInitialMacDenCategory;
    std::vector<DenSidebarSection> shown_;
    std::map<MacDenCategory, MacDenSidebarRowButton*> rows_;
    std::vector<QRectF> headerRects_;
    double contentHeight_ = 0;
    Subscription revisionWatch_;
};

}  // namespace nappaw
