// Qt keeps some allocations for the life of the process.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
