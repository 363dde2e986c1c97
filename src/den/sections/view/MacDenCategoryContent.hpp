#pragma once
// The page of the den's content area for a sidebar category: a header with the category's
// title and subtitle, a note when the furniture cannot show on the desktop, the category's
// shelf (or the day's record), and under the accessories shelf the white-lily panel while it
// is open. The shelves and the panel are made by the den (the factories below), so this page
// only places them; it hands each shelf the shelf art height. Put it in a scroll view.
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "base/Published.hpp"
#include "den/MacDenCategory.hpp"
#include "den/sections/DenCategoryPage.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;
class QVBoxLayout;

namespace nappaw {

class DenSections;

class MacDenCategoryHeader final : public QWidget {
public:
    explicit MacDenCategoryHeader(QWidget* parent = nullptr);
    void setTexts(QString title, QString subtitle);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString subtitle_;
};

class MacDenCategoryContent final : public QWidget {
public:
    // The body of a category (null: nothing); it receives the shelf art height and, for the
    // accessories, the accessory list of the shelf.
    struct BodyRequest {
        DenCategoryBody body = DenCategoryBody::none;
        double shelfArtHeight = 116;
        std::vector<MacAccessoryStyle> accessories;
    };
    using BodyFactory = std::function<QWidget*(const BodyRequest& request, QWidget* parent)>;
    using LilyPanelFactory = std::function<QWidget*(QWidget* parent)>;

    MacDenCategoryContent(DenSections& sections, PaperEnvironment environment, BodyFactory makeBody,
                          LilyPanelFactory makeLilyPanel, QWidget* parent = nullptr);
    ~MacDenCategoryContent() override;

    void setCategory(MacDenCategory category);
    MacDenCategory category() const { return category_; }
    // 116, or 132 on a wide den (the layout's measure).
    void setShelfArtHeight(double height);
    double shelfArtHeight() const { return shelfArtHeight_; }
    // The den's showLilyPanel.
    void setLilyPanelShown(bool shown);

    MacDenCategoryHeader& header() const { return *header_; }
    // The note's label, shown only when the furniture cannot be seen on the desktop.
    QLabel& furnitureNote() const { return *note_; }
    bool showsFurnitureNote() const;
    QWidget* body() const { return body_; }
    QWidget* lilyPanel() const { return lilyPanel_; }
    const BodyRequest& bodyRequest() const { return request_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildBodyIfNeeded(bool force);
    void syncLilyPanel();

    DenSections& sections_;
    PaperEnvironment environment_;
    BodyFactory makeBody_;
    LilyPanelFactory makeLilyPanel_;
    MacDenCategory category_ = kInitialMacDenCategory;
    double shelfArtHeight_ = 116;
    bool lilyPanelShown_ = false;
    QVBoxLayout* layout_;
    MacDenCategoryHeader* header_;
    QLabel* note_;
    QWidget* body_ = nullptr;
    QWidget* lilyPanel_ = nullptr;
    BodyRequest request_;
    bool built_ = false;
    Subscription revisionWatch_;
};

}  // namespace nappaw
