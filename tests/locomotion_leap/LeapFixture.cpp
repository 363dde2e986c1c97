// The fixture lives in tests/world/locomotion; this path stays for the programs that still name it here.
#include "world/locomotion/LeapFixture.cpp"
