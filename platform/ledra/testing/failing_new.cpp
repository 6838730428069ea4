/*
 * Counts down the program's operator new calls and throws std::bad_alloc once the count set by
 * FailAllocationsFrom is used up. The replaced operators all go through Allocate and std::malloc,
 * so each delete can simply call std::free.
 */
#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_left{-1};
std::atomic<bool> g_failed{false};

void *Allocate(std::size_t size) {
    long left = g_left.load();
    if (left == 0) {
        g_failed.store(true);
        throw std::bad_alloc();
    }
    // A negative count means no failure is armed and stays as it is; zero also stays, so later
    // allocations fail too. With 3, three calls succeed and the fourth throws.
    if (left > 0) g_left.store(left - 1);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace ledra::testing {
void FailAllocationsFrom(long n) {
    g_left.store(n);
    g_failed.store(false);
}
bool AllocationFailed() { return g_failed.load(); }
}  // namespace ledra::testing

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &t) noexcept { return operator new(size, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
