// The fixture lives in tests/world/touch; this path stays for the programs that still name it here.
#include "world/touch/TouchFixture.cpp"
