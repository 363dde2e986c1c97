// The fixture lives in tests/world/locomotion; this path stays for the files that still include it from here.
#pragma once
#include "world/locomotion/GroundFixture.hpp"
