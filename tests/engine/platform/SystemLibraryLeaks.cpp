// Leak-checker settings for the platform tests: what system libraries keep for the process's lifetime.
//
// SDL's session-bus connection (used for screen-saver inhibition) leaves libdbus's one-time buffers
// behind; nothing of ours is involved, and suppressing it keeps every other leak report meaningful.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
