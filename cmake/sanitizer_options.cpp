// Built into every program of a sanitized build, so that tests, the programs that they start and a person running
// them by hand all check alike. What is let through here is a fault of a library from outside the suite, or of a
// checker itself, with the reason beside it.

#include <dlfcn.h>

#define SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

#if defined(__SANITIZE_ADDRESS__)
namespace {

// Qt loads the display's GL driver to learn what it offers and unloads it again. What the driver leaves behind is then
// reported from an unknown module, which no suppression can name; kept loaded, it keeps its name.
__attribute__((constructor)) void keep_gl_drivers_loaded() {
    const char* const drivers[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* driver : drivers)
        (void)dlopen(driver, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

}  // namespace
#endif

SANITIZER_HOOK __asan_default_options() {
    // Qt WebEngine frees some of its objects through a base whose size differs from theirs (seen in
    // WebContentsAdapter's destructor). The check cannot be narrowed to one library, so it is off.
    return "new_delete_type_mismatch=0";
}

SANITIZER_HOOK __ubsan_default_options() {
    return "print_stacktrace=1";
}

SANITIZER_HOOK __lsan_default_suppressions() {
    return
        // Qt's platform plugin opens the session bus and never closes it: one 1032-byte block of libdbus.
        "leak:libdbus-1.so\n"
        // fontconfig holds its live memory by offsets, which a leak checker cannot follow; a guest's Qt, as in the
        // office suite, is never shut down.
        "leak:libfontconfig.so\n"
        // Qt WebEngine leaves the objects of a page's browser context behind when its profile ends.
        "leak:libQt6WebEngineCore.so\n"
        // The undefined-behaviour checker's own type cache.
        "leak:libubsan.so\n";
}

SANITIZER_HOOK __tsan_default_suppressions() {
    // The thread checker's pthread_mutex_timedlock counts a robust mutex taken from a dead owner (EOWNERDEAD) as not
    // held, although it is, and then takes its release for the unlock of a free mutex. A limit of the checker.
    return "mutex:platform::NamedLock::release\n"
           // pcsc-lite's client library reads into a global of its own from each thread that talks to the daemon,
           // each on a context of its own: seen when a token's reader watch and a call on the token meet.
           "race:libpcsclite.so\n"
           // Qt is not built for the thread checker, so the waits and wakes of its own thread pool (which QImage uses
           // to scale a picture) are invisible to it: seen as a pooled thread's wait racing the pool's end at exit.
           "race:libQt6Core.so\n"
           // For the same reason it cannot see a painter hand its work to that pool: seen as a pooled thread freeing
           // what the painting thread had made for it, when the sample keys' seal pictures are drawn.
           "race:libQt6Gui.so\n";
}
