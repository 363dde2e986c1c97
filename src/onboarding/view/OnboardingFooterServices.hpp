#pragma once
// The services the onboarding's footer cards call (launch at login, the reminder choice's
// stores and pushes, the custom-pet web page), as OnboardingViewServices::footer hands
// them in. The struct itself lives with the footers' Qt-free rules.
#include "onboarding/OnboardingFooter.hpp"
