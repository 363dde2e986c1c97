// The fixture lives in tests/world/touch; this path stays for the files that still include it from here.
#pragma once
#include "world/touch/TouchFixture.hpp"
