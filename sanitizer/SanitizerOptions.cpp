// Linked into every program of the sanitizer build (ZERUBA_SANITIZE): the settings the
// sanitizers start from, so that a program started by hand, by a test or by another
// program behaves the same. The environment's ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS are read after these and win.

extern "C" {

// Leaks are reported when a program ends; a global read before its initialisation is a fault.
// A crash signal stays a crash signal, as in the normal build: the supervised children are
// judged by how they ended, and the engine of a damaged data file is expected to crash.
// The thread-local blocks of libraries loaded at run time are not tracked: the leak check
// at exit crashed while reading the block of an engine library that had been unloaded.
__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
           "intercept_tls_get_addr=0";
}

// The leaks of the uninstrumented Firebird libraries are listed in lsan.supp; the list of
// suppressions used is not printed, so that a program's error output stays its own.
__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "suppressions=" ZERUBA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// Undefined behaviour stops the program with the stack that led to it.
__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
