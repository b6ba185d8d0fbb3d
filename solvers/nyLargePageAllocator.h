#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include <sys/mman.h>

// Allocator for the big matrix stores. Blocks of several MiB are aligned to 2 MiB and marked for
// transparent huge pages before anything touches them: a fresh 11 MiB factor otherwise takes
// thousands of page faults, which cost more than the solve that fills it on a virtual machine.
// Small blocks come from the ordinary heap.
template <class T>
class nyLargePageAllocator
{
public:
    using value_type = T;

    nyLargePageAllocator() noexcept = default;
    template <class U>
    nyLargePageAllocator(const nyLargePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kThreshold) {
            if (void* p = std::malloc(bytes ? bytes : 1))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (!p)
            throw std::bad_alloc();
        // Advice only: a kernel without huge pages ignores it.
        madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(const nyLargePageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const nyLargePageAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static constexpr std::size_t kThreshold = std::size_t(4) << 20;
};

// The value store of a dense matrix. It converts to and from plain vectors of doubles (by
// copying), so that code holding values in those reads and fills matrices as before.
class nyMatrixStore : public std::vector<double, nyLargePageAllocator<double>>
{
    using Base = std::vector<double, nyLargePageAllocator<double>>;

public:
    using Base::Base;
    nyMatrixStore() = default;
    nyMatrixStore(const std::vector<double>& values) : Base(values.begin(), values.end()) {}
    nyMatrixStore& operator=(const std::vector<double>& values)
    {
        assign(values.begin(), values.end());
        return *this;
    }
    nyMatrixStore& operator=(std::initializer_list<double> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }
    operator std::vector<double>() const { return std::vector<double>(begin(), end()); }

    friend bool operator==(const nyMatrixStore& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const std::vector<double>& a, const nyMatrixStore& b) { return b == a; }
    friend bool operator!=(const nyMatrixStore& a, const std::vector<double>& b) { return !(a == b); }
    friend bool operator!=(const std::vector<double>& a, const nyMatrixStore& b) { return !(b == a); }
};
