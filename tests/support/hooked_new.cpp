// The global operator new and delete of the core tests, with the allocation hook behind
// them while standard allocations are hooked.
#include "hooked_new.h"

#include "platform/allocation.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

std::atomic<bool> hooked{false};

// Allocations made while an exception unwinds the stack are let through: destructors that
// allocate (the JSON library's do) cannot report a failure, and the language ends the
// program when one throws, whatever the program does.
void* obtain(std::size_t size, std::size_t alignment) noexcept
{
    if (hooked.load(std::memory_order_relaxed) && std::uncaught_exceptions() == 0 &&
        mirokel::hookRefusesAllocation())
        return nullptr;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* obtainOrThrow(std::size_t size, std::size_t alignment)
{
    void* block = obtain(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

} // namespace

namespace mirokel::test {

StandardAllocationsHooked::StandardAllocationsHooked() { hooked.store(true); }

StandardAllocationsHooked::~StandardAllocationsHooked() { hooked.store(false); }

} // namespace mirokel::test

void* operator new(std::size_t size) { return obtainOrThrow(size, 0); }
void* operator new[](std::size_t size) { return obtainOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return obtainOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return obtainOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return obtain(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return obtain(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return obtain(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return obtain(size, static_cast<std::size_t>(a));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
