/*
 * Translates an act into its step number, metrics name and localized title. The number is the
 * act's position in kAllOnboardingActs, so reordering that list renumbers the steps; the two texts
 * come from switches. Each lookup falls back to the unbox result for a value outside the enum.
 */
#include "onboarding/OnboardingAct.hpp"

#include "base/Text.hpp"

namespace nappaw {

int onboardingStepNumber(OnboardingAct act) {
    for (std::size_t i = 0; i < kAllOnboardingActs.size(); ++i) {
        // Typing sits at index 3, so it is step 4.
        if (kAllOnboardingActs[i] == act) return static_cast<int>(i) + 1;
    }
    return 1;
}

std::string_view onboardingMetricsStepName(OnboardingAct act) {
    switch (act) {
        case OnboardingAct::unbox: return "unbox";
        case OnboardingAct::petTest: return "pet";
        case OnboardingAct::windowHang: return "window";
        case OnboardingAct::typing: return "typing";
        case OnboardingAct::sedentaryQA: return "habit";
        case OnboardingAct::futureAndCustom: return "custom";
        case OnboardingAct::sitOnButton: return "button";
    }
    return "unbox";
}

std::string onboardingActTitle(OnboardingAct act) {
    switch (act) {
        case OnboardingAct::unbox: return localized("快递到了", "开箱引导顶栏标题：幕1");
        case OnboardingAct::petTest: return localized("安检 1 · 验手劲", "开箱引导顶栏标题：幕2");
        case OnboardingAct::windowHang: return localized("安检 2 · 试跳窗口", "开箱引导顶栏标题：幕3");
        case OnboardingAct::typing: return localized("顺便 · 陪你打字", "开箱引导顶栏标题：陪你打字幕（官网版）");
        // Check numbers differ from step numbers: this is check 3 but step 5, because unbox and
        // typing carry no check number.
        case OnboardingAct::sedentaryQA: return localized("安检 3 · 站立提醒", "开箱引导顶栏标题：幕4");
        case OnboardingAct::futureAndCustom: return localized("彩蛋 · 新动作与定制", "开箱引导顶栏标题：幕5");
        case OnboardingAct::sitOnButton: return localized("最后一步 · 放 ta 去桌面", "开箱引导顶栏标题：幕6");
    }
    return localized("快递到了", "开箱引导顶栏标题：幕1");
}

}  // namespace nappaw
