/*
 * Replaces the global allocation operators so that a test can make chosen allocations of its own
 * thread fail. The operator new forms here reach Allocate, which consults the thread's plan before
 * malloc. Arm and Disarm switch that plan through thread-local state, so other threads keep
 * allocating normally.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised: they are read inside every allocation, before any
// other initialisation could run.
thread_local bool t_armed = false;
thread_local FailurePlan t_plan;

// Unarmed allocations are not counted: with failAt 2, the first allocation after Arm passes and
// the second fails.
bool ThisAllocationFails() { return t_armed && t_plan.NextCallFails(); }

void* Allocate(std::size_t size) {
    if (ThisAllocationFails()) return nullptr;
    // malloc(0) may return null, which callers would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

class FailingOperatorNew final : public FailingCalls {
public:
    const char* Name() const override { return "allocation"; }
    void Arm(const FailurePlan& plan) override {
        // Copying the plan also resets its count and its met flag.
        t_plan = plan;
        t_armed = true;
    }
    bool Disarm() override {
        t_armed = false;
        return t_plan.met;
    }
};

}  // namespace

FailingCalls& FailingNew() {
    static FailingOperatorNew calls;
    return calls;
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
