#pragma once
// The About window's page: a header with the title and a close button, the pet
// in a photo frame beside where it is and a line about it, the version
// (selectable), and the terms and privacy links. 380 × 320, on the field page's
// cream. The place and the line follow the presence store's location; the name
// is read again whenever the page is shown.
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/general/DenWebAddresses.hpp"
#include "den/windows/MacAboutContent.hpp"
#include "desktop/view/PlaceMark.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "paper/view/PaperSurfaces.hpp"

class QLabel;

namespace nappaw {

class MacRoundButton;
class MacTextButton;

class MacAboutPlaceMarkView final : public QWidget {
public:
    explicit MacAboutPlaceMarkView(QWidget* parent = nullptr);
    void setMark(PlaceMark mark);
    const PlaceMark& mark() const { return mark_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlaceMark mark_;
};

class MacAboutWindowView final : public QWidget {
public:
    struct Inputs {
        // The store's location, published; it outlives the view.
        const Published<MacPetLocation>& location;
        // The rest of the presence facts, read on each refresh.
        std::function<MacAboutPresenceFacts()> facts;
        DenAppVersion version;
        DenWebAddresses addresses;
        // None: no pet is drawn (the frame keeps its place).
        std::optional<MacPhotoWindowServices> photo;
        PaperEnvironment environment;
        // Opens an address in the default browser (empty: QDesktopServices).
        std::function<void(const std::string& url)> openURL;
        // What the close button does; empty: closes the window the view is in.
        std::function<void()> onClose;
    };

    explicit MacAboutWindowView(Inputs inputs, QWidget* parent = nullptr);
    ~MacAboutWindowView() override;

    const MacAboutContent& content() const { return content_; }
    void refresh();

    QLabel* titleLabel() const { return title_; }
    MacRoundButton* closeButton() const { return close_; }
    MacAboutPlaceMarkView* placeMark() const { return placeMark_; }
    QLabel* sentenceLabel() const { return sentence_; }
    QLabel* versionLabel() const { return version_; }
    MacTextButton* termsLink() const { return terms_; }
    MacTextButton* privacyLink() const { return privacy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void close();
    void open(const std::optional<std::string>& url) const;

    Inputs inputs_;
    MacAboutContent content_;
    QLabel* title_ = nullptr;
    MacRoundButton* close_ = nullptr;
    MacAboutPlaceMarkView* placeMark_ = nullptr;
    QLabel* sentence_ = nullptr;
    QLabel* version_ = nullptr;
    MacTextButton* terms_ = nullptr;
    MacTextButton* privacy_ = nullptr;
    Subscription locationSub_;
};

}  // namespace nappaw
