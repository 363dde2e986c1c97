#pragma once
// The den's top-level window: an ordinary decorated window titled "Lumaro · 桌面小窝",
// 760 x 560 to 1360 x 940, never full screen, paper to every edge. The title bar's maximise
// request is the zoom button: the window stays unmaximised and takes the zoom frame.
// Reports its size changes and its closing to the controller.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "den/MacDenWindowController.hpp"
#include "den/MacDenViewState.hpp"
#include "den/view/MacDenSectionFactory.hpp"

namespace nappaw {

class MacDenSectionFactory;
class MacDenWindowView;

class MacDenWindow final : public QWidget, public DenWindowHost {
public:
    static constexpr const char* kObjectName = "denWindow";

    MacDenWindow(Size contentSize, DenWindowDelegate& delegate, QWidget* parent = nullptr);
    ~MacDenWindow() override;

    // The content; set once right after the window is made.
    void setView(MacDenWindowView* view);
    MacDenWindowView* view() const { return view_; }

    // DenWindowHost
    Rect frame() const override;
    void setFrame(Rect frame) override;
    void setSizeAndCentre(Size size) override;
    bool isMiniaturized() const override;
    void deminiaturize() override;
    void makeKeyAndOrderFront() override;
    void performClose() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    DenWindowDelegate& delegate_;
    MacDenWindowView* view_ = nullptr;
    // The size the controller last gave the window: the resize that brings it is not the user's.
    std::optional<QSize> programmaticSize_;
    bool closing_ = false;
};

// Builds den windows with their view for the controller.
class MacDenWindowFactory final : public DenWindowFactory {
public:
    struct Services {
        MacDenSectionFactory& sections;
        // The view state's stored inputs; read when each window is made.
        std::function<MacDenViewState::Inputs()> stateInputs;
        std::function<void()> onAppear;
        // The in-place redeem strip of an item; none: the den shows no strip.
        std::function<QWidget*(const MacDenSectionContext& den, const std::string& itemID, QWidget* parent)>
            makeInlineRedeemStrip{};
    };

    explicit MacDenWindowFactory(Services services) : services_(std::move(services)) {}

    std::shared_ptr<DenWindowHost> makeDenWindow(Size contentSize, MacDenRouter& router,
                                                 std::function<void()> closeAction,
                                                 DenWindowDelegate& delegate) override;

private:
    Services services_;
};

}  // namespace nappaw
