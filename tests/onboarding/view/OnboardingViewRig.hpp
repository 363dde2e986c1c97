#pragma once
// What the tests of the stage, the root view and the window controller share: virtual
// time, a fake pointer, recorders for the cues and usage events, and stand-in makers
// for the acts' pieces (plain widgets named after their act), counting what they made.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <QPushButton>
#include <QWidget>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingActStage.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {

struct OnboardingViewRig {
    ManualRunLoop loop;
    FakePointerState pointer;
    std::vector<std::tuple<std::string, std::string, bool>> steps;  // step, action, replay
    std::vector<std::string> cues;
    std::map<std::string, int> made;

    OnboardingViewServices services() {
        OnboardingViewServices s;
        s.runLoop = &loop;
        s.pointer = &pointer;
        s.playCue = [this](std::string_view cue, bool) { cues.emplace_back(cue); };
        s.trackStep = [this](std::string_view step, std::string_view action, bool replay) {
            steps.emplace_back(std::string(step), std::string(action), replay);
        };
        s.applicationIsActive = [] { return true; };
        return s;
    }

    OnboardingPieceMaker standIn(const std::string& name, int width, int height) {
        return [this, name, width, height](OnboardingViewContext&, QWidget* parent) -> QWidget* {
            ++made[name];
            auto* widget = new QWidget(parent);
            widget->setObjectName(QString::fromStdString(name));
            widget->setMinimumSize(width, height);
            widget->resize(width, height);
            return widget;
        };
    }

    OnboardingPieceMakers standIns() {
        OnboardingPieceMakers makers;
        makers.unboxPicture = standIn("unbox", 200, 120);
        // The pet test's stand-in is a button that moves on to the next act itself, as the
        // acts' own pieces do from their handlers.
        makers.petTestPicture = [this](OnboardingViewContext& context, QWidget* parent) -> QWidget* {
            ++made["petTest"];
            auto* button = new QPushButton(QStringLiteral("next"), parent);
            button->setObjectName(QStringLiteral("petTest"));
            button->setMinimumSize(230, 230);
            QObject::connect(button, &QPushButton::clicked, [&context] { context.model.enterWindowHang(); });
            return button;
        };
        makers.windowHangScene = standIn("windowHang", 100, 100);
        makers.typingPicture = standIn("typing", 250, 250);
        makers.sedentaryPicture = standIn("sedentaryQA", 200, 200);
        makers.futureRow = standIn("futureAndCustom", 400, 200);
        makers.footer = standIn("footer", 300, 90);
        return makers;
    }
};

// Enters an act through the model's own entries.
inline void enterAct(MacOnboardingRootModel& model, OnboardingAct act) {
    switch (act) {
        case OnboardingAct::unbox: model.enterUnbox(); break;
        case OnboardingAct::petTest: model.enterPetTest(); break;
        case OnboardingAct::windowHang: model.enterWindowHang(); break;
        case OnboardingAct::typing: model.enterTyping(); break;
        case OnboardingAct::sedentaryQA: model.enterSedentaryQA(); break;
        case OnboardingAct::futureAndCustom: model.enterFutureAndCustom(); break;
        case OnboardingAct::sitOnButton: model.enterSitOnButton(); break;
    }
}

}  // namespace nappaw::test
