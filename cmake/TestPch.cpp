// Compiles the precompiled header every test program reuses; runs no test.
