#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Reports a bad index and ends the process with status -1: the one guard the
// model has against wrong indices.
[[noreturn]] inline void arrayIndexFailure(int index, int count)
{
    std::fprintf(stderr, "Foute array index %d van maximum: %d\n", index, count);
    std::fflush(stderr);
    std::exit(-1);
}

// A dynamic array that owns its elements by value and checks every index.
//
// Storage grows by doubling and shrinks when it is mostly unused, so appending
// to or removing from a population of thousands of agents costs amortised
// constant time instead of a copy of every agent. Elements move into new
// storage when their move cannot throw (an agent's repertoire then changes
// hands instead of being copied) and are copied otherwise.
//
// Every change that needs new storage builds it complete before the old
// storage is released, so a failed allocation or copy leaves the array as it
// was. Building storage never default-constructs elements: only an explicit
// Array(n) does, and that is the one place where default agents (and their
// random positions) are made. An empty array holds no storage.
template <typename T>
class Array {
public:
    Array() = default;

    explicit Array(int n)
    {
        if (n <= 0)
            return;
        T* storage = allocate(n);
        int made = 0;
        try {
            for (; made < n; ++made)
                ::new (static_cast<void*>(storage + made)) T();
        } catch (...) {
            destroy(storage, made);
            throw;
        }
        items = storage;
        count = n;
        capacity = n;
    }

    Array(const Array& other)
    {
        items = copyOf(other.items, other.count);
        count = other.count;
        capacity = other.count;
    }

    Array(Array&& other) noexcept
        : items(std::exchange(other.items, nullptr)),
          count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, 0))
    {
        ++other.changes;
    }

    Array& operator=(const Array& other)
    {
        if (this == &other)
            return *this;
        T* storage = copyOf(other.items, other.count);
        destroy(items, count);
        items = storage;
        count = other.count;
        capacity = other.count;
        ++changes;
        return *this;
    }

    Array& operator=(Array&& other) noexcept
    {
        if (this == &other)
            return *this;
        destroy(items, count);
        items = std::exchange(other.items, nullptr);
        count = std::exchange(other.count, 0);
        capacity = std::exchange(other.capacity, 0);
        ++changes;
        ++other.changes;
        return *this;
    }

    ~Array() { destroy(items, count); }

    int getCount() const { return count; }

    T& at(int i)
    {
        if (i < 0 || i >= count)
            arrayIndexFailure(i, count);
        return items[i];
    }

    const T& at(int i) const
    {
        if (i < 0 || i >= count)
            arrayIndexFailure(i, count);
        return items[i];
    }

    // Adds a copy of value at the end. The value may live in this array.
    void append(const T& value)
    {
        if (count < capacity) {
            ::new (static_cast<void*>(items + count)) T(value);
            ++count;
            ++changes;
            return;
        }
        if (count == INT_MAX)
            throw std::bad_alloc();
        const int grown = count > INT_MAX / 2 ? INT_MAX : (count < 2 ? count + 1 : 2 * count);
        T* storage = allocate(grown);
        // The copy of value comes first: value may be one of the elements
        // that are then moved away.
        try {
            ::new (static_cast<void*>(storage + count)) T(value);
        } catch (...) {
            ::operator delete(storage);
            throw;
        }
        try {
            transfer(items, count, storage);
        } catch (...) {
            destroy(storage + count, 1, false);
            ::operator delete(storage);
            throw;
        }
        destroy(items, count);
        items = storage;
        ++count;
        capacity = grown;
        ++changes;
    }

    // Removes element i; an index outside the array changes nothing.
    void removeAt(int i)
    {
        if (i < 0 || i >= count)
            return;
        ++changes;
        if (count == 1) {
            destroy(items, count);
            items = nullptr;
            count = 0;
            capacity = 0;
            return;
        }
        if constexpr (std::is_nothrow_move_assignable_v<T>) {
            std::move(items + i + 1, items + count, items + i);
            std::destroy_at(items + count - 1);
            --count;
            shrinkWhenMostlyUnused();
        } else {
            removeByRebuilding(i);
        }
    }

    // True when the array holds storage; an empty array never does.
    bool hasStorage() const { return items != nullptr; }

    // Grows with every append, removal and assignment: what is kept about the
    // elements (such as the partner choice's sums over the population) knows
    // from it that elements came or went unannounced.
    std::uint64_t changeCount() const { return changes; }

private:
    static T* allocate(int n)
    {
        return static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(n)));
    }

    // Fills fresh storage with the n elements of source: moved when that
    // cannot throw (source then holds moved-from elements), copied otherwise.
    // On a failed copy the storage is left empty and source untouched.
    static void transfer(T* source, int n, T* storage)
    {
        int made = 0;
        try {
            for (; made < n; ++made)
                ::new (static_cast<void*>(storage + made)) T(std::move_if_noexcept(source[made]));
        } catch (...) {
            destroy(storage, made, false);
            throw;
        }
    }

    static T* copyOf(const T* source, int n)
    {
        if (n <= 0)
            return nullptr;
        T* storage = allocate(n);
        int made = 0;
        try {
            for (; made < n; ++made)
                ::new (static_cast<void*>(storage + made)) T(source[made]);
        } catch (...) {
            destroy(storage, made);
            throw;
        }
        return storage;
    }

    static void destroy(T* storage, int n, bool release = true)
    {
        if (!storage)
            return;
        std::destroy_n(storage, n);
        if (release)
            ::operator delete(storage);
    }

    // Gives back storage that is less than a quarter used. Shrinking is only
    // a saving: when the smaller storage cannot be had, the array keeps the
    // storage it has.
    void shrinkWhenMostlyUnused()
    {
        constexpr int smallestShrunk = 8;
        if (capacity <= smallestShrunk || count > capacity / 4)
            return;
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            const int shrunk = 2 * count;
            void* raw = ::operator new(sizeof(T) * static_cast<std::size_t>(shrunk), std::nothrow);
            if (!raw)
                return;
            T* storage = static_cast<T*>(raw);
            transfer(items, count, storage);
            destroy(items, count);
            items = storage;
            capacity = shrunk;
        }
    }

    // For elements whose move may throw: the kept elements are copied into
    // new storage, so a failure leaves the array as it was.
    void removeByRebuilding(int i)
    {
        T* storage = allocate(count - 1);
        int made = 0;
        try {
            for (int k = 0; k < count; ++k) {
                if (k == i)
                    continue;
                ::new (static_cast<void*>(storage + made)) T(items[k]);
                ++made;
            }
        } catch (...) {
            destroy(storage, made);
            throw;
        }
        destroy(items, count);
        items = storage;
        --count;
        capacity = count;
    }

    T* items = nullptr;
    int count = 0;
    int capacity = 0;
    std::uint64_t changes = 0;
};
