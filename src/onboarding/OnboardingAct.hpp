#pragma once
// The seven acts of the first-run onboarding, in the order the user meets them, with the
// step number, the usage-metrics step name and the top bar's title of each.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nappaw {

enum class OnboardingAct : std::uint8_t {
    unbox,
    petTest,
    windowHang,
    typing,
    sedentaryQA,
    futureAndCustom,
    sitOnButton,
};

inline constexpr std::array<OnboardingAct, 7> kAllOnboardingActs{
    OnboardingAct::unbox,       OnboardingAct::petTest,         OnboardingAct::windowHang,
    OnboardingAct::typing,      OnboardingAct::sedentaryQA,     OnboardingAct::futureAndCustom,
    OnboardingAct::sitOnButton};

inline constexpr int kOnboardingStepCount = 7;

// 1 … 7; a value outside the list counts as step 1.
int onboardingStepNumber(OnboardingAct act);
// "unbox", "pet", "window", "typing", "habit", "custom", "button".
std::string_view onboardingMetricsStepName(OnboardingAct act);
// The top bar's title, localized.
std::string onboardingActTitle(OnboardingAct act);

// The pet's jump onto and off the mini window of the window-hang act.
enum class MiniJumpPhase : std::uint8_t {
    ground,
    jumping,
    landing,
    perched,
    descending,
    descendLanding,
    down,
};

}  // namespace nappaw
