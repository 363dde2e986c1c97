#include "platform/fake/FakeColorScheme.hpp"
