// Test fixture: makes the program's allocations through operator new fail.
//
//   ledra::testing::FailAllocationsFrom(3);   // the 4th allocation on throws
//   int16_t rc = CallUnderTest();
//   ledra::testing::FailAllocationsFrom(-1);  // allocations work again
//
// or RunFailingEveryAllocation below for every allocation of a call in turn.
//
// Linking it replaces the global operator new and delete of the test binary
// (and of the libraries it loads); with no failure armed they behave as usual.
#ifndef LEDRA_FAILING_NEW_H
#define LEDRA_FAILING_NEW_H

#include <vector>

namespace ledra::testing {

// From the allocation after n more on, every operator new throws
// std::bad_alloc; -1 ends the failures.
void FailAllocationsFrom(long n);
// Whether an allocation failed since the last FailAllocationsFrom.
bool AllocationFailed();

constexpr long kMostAllocations = 100000;

// Runs call with its nth allocation failing, for n = 0, 1, ..., at most
// kMostAllocations times, until stop(result) (that result not included).  A
// run that throws ends the runs and sets *threw to its n (-1 when none threw).
template <class R, class F, class S>
std::vector<R> RunFailingAllocations(F call, S stop, long *threw) {
    std::vector<R> results;
    *threw = -1;
    for (long n = 0; n < kMostAllocations; ++n) {
        R got{};
        FailAllocationsFrom(n);
        try {
            got = call();
        } catch (...) {
            *threw = n;
        }
        FailAllocationsFrom(-1);
        if (*threw >= 0 || stop(got)) break;
        results.push_back(got);
    }
    return results;
}

// The results of call run with its nth allocation failing, for n = 0, 1, ...
// up to the first run that gives done (not included).
template <class R, class F>
std::vector<R> RunFailingEachAllocation(F call, R done, long *threw) {
    return RunFailingAllocations<R>(
        call, [&](const R &got) { return got == done; }, threw);
}

// The results of call run with its nth allocation failing, for n = 0, 1, ...
// up to and including the first run in which no allocation failed: every
// allocation the call makes fails once.
template <class R, class F>
std::vector<R> RunFailingEveryAllocation(F call, long *threw) {
    bool failed = false;
    R last{};
    auto run = [&] {
        last = call();
        failed = AllocationFailed();
        return last;
    };
    std::vector<R> results = RunFailingAllocations<R>(
        run, [&](const R &) { return !failed; }, threw);
    if (*threw < 0) results.push_back(last);
    return results;
}

}  // namespace ledra::testing

#endif
