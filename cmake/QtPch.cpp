// Compiles the precompiled Qt header the Qt-using targets reuse; defines nothing.
