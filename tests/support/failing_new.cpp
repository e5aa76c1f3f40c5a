#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

// Plain data only: it is read inside every allocation, before any other
// initialisation could run.
struct Countdown {
    bool armed;
    bool everyLater;
    bool met;
    int failAt;
    int count;
};
thread_local Countdown countdown;

bool ThisAllocationFails() {
    if (!countdown.armed) return false;
    const int n = ++countdown.count;
    const bool fails = n == countdown.failAt || (countdown.everyLater && n > countdown.failAt);
    countdown.met = countdown.met || fails;
    return fails;
}

void* Allocate(std::size_t size) {
    if (ThisAllocationFails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void ArmFailingNew(int failAt, bool everyLater) { countdown = Countdown{true, everyLater, false, failAt, 0}; }

bool DisarmFailingNew() {
    countdown.armed = false;
    return countdown.met;
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
