// Global allocation functions that count while qmtest::countingAllocations
// is set, so that a test can see that some code allocates nothing. They
// replace the standard ones for the whole test program: include this header
// in one source file of the program only.
#pragma once

#include <cstdlib>
#include <new>

namespace qmtest {
inline bool countingAllocations = false;
inline long allocationCount = 0;
}  // namespace qmtest

// The replacements pair malloc with free themselves; the compiler cannot see
// that the standard operators are the ones replaced.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (qmtest::countingAllocations) ++qmtest::allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (qmtest::countingAllocations) ++qmtest::allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
