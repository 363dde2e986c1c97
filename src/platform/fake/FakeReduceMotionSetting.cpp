#include "platform/fake/FakeReduceMotionSetting.hpp"
