// A small library for the binder's tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int16_t ZELTESTADD(int16_t a, int16_t b) {
    return static_cast<int16_t>(a + b);
}
