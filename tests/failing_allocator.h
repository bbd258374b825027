// For a test program of its own: replaces operator new and delete with a
// countdown that makes one chosen allocation fail and a count of the blocks
// alive, so that a test can fail every allocation of a call in turn and check
// that nothing leaks. Include it in exactly one file of the program.
#ifndef PWPOLY_TESTS_FAILING_ALLOCATOR_H
#define PWPOLY_TESTS_FAILING_ALLOCATOR_H

#include <cstdlib>
#include <new>

namespace {

// Allocations let through before one fails (then the countdown stops); -1: none fails.
long allowedBeforeFailure = -1;
long liveAllocations = 0;

void *allocate(std::size_t size) {
    if (allowedBeforeFailure == 0) {
        allowedBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allowedBeforeFailure > 0) --allowedBeforeFailure;
    void *block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++liveAllocations;
    return block;
}

void release(void *block) noexcept {
    if (!block) return;
    --liveAllocations;
    std::free(block);
}

}  // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }

#endif
