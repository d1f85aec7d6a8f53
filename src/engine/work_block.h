// Working storage of a search carved out of one allocation: the arrays are laid out in
// the order they are taken, each aligned for its type. One allocation per block keeps
// every out-of-memory path of a search a single, named failure. Arrays start zeroed,
// except scratch arrays that the search writes before it reads them: zeroing the large
// cost rows and match tables of every series would cost more than some searches.
#pragma once

#include "platform/allocation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mirokel {

class WorkBlock {
public:
    WorkBlock() = default;
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;
    ~WorkBlock() { releaseMemory(base); }

    // First pass: reserve(count) for every array, in order. Then allocate(), then take(count)
    // for the same arrays in the same order.
    template <class T>
    void reserve(std::size_t count)
    {
        bytes = align(bytes, alignof(T)) + count * sizeof(T);
    }

    bool allocate()
    {
        base = static_cast<std::byte*>(allocateUninitialized(bytes));
        used = 0;
        return base != nullptr;
    }

    template <class T>
    T* take(std::size_t count)
    {
        T* array = takeScratch<T>(count);
        std::memset(static_cast<void*>(array), 0, count * sizeof(T));
        return array;
    }

    template <class T>
    T* takeScratch(std::size_t count)
    {
        used = align(used, alignof(T));
        T* array = reinterpret_cast<T*>(base + used);
        used += count * sizeof(T);
        return array;
    }

private:
    static std::size_t align(std::size_t offset, std::size_t alignment)
    {
        return (offset + alignment - 1) / alignment * alignment;
    }

    std::byte* base = nullptr;
    std::size_t bytes = 0;
    std::size_t used = 0;
};

// The arrays of a record that are all `count` entries of T, named once as a list of its
// members: the same list reserves them and takes them, in its order, so the two passes
// cannot disagree.
template <class T, class Record, std::size_t n>
void reserveArrays(WorkBlock& block, const std::array<T* Record::*, n>& /*fields*/, std::size_t count)
{
    for (std::size_t i = 0; i < n; ++i) block.reserve<T>(count);
}

// Takes the listed arrays zeroed.
template <class T, class Record, std::size_t n>
void takeArrays(WorkBlock& block, Record& record, const std::array<T* Record::*, n>& fields, std::size_t count)
{
    for (T* Record::*field : fields) record.*field = block.take<T>(count);
}

// Takes the listed arrays as scratch, written before they are read.
template <class T, class Record, std::size_t n>
void takeScratchArrays(WorkBlock& block, Record& record, const std::array<T* Record::*, n>& fields,
                       std::size_t count)
{
    for (T* Record::*field : fields) record.*field = block.takeScratch<T>(count);
}

} // namespace mirokel
