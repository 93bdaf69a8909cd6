// Read by LeakSanitizer. Linked into every program of a build under AddressSanitizer, which only
// the tests run; no installed program carries it. Two libraries under the window layer lose a
// block once per process with no pointer left to free it by: fontconfig while it parses its
// configuration, and D-Bus, which SDL opens on X11.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
