#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// Reports a bad index and ends the process with status -1: the one guard the
// model has against wrong indices.
[[noreturn]] inline void arrayIndexFailure(int index, int count)
{
    std::fprintf(stderr, "Foute array index %d van maximum: %d\n", index, count);
    std::fflush(stderr);
    std::exit(-1);
}

// A dynamic array that owns its elements by value, keeps its storage exactly as
// large as its element count, and checks every index.
//
// Every change that needs new storage builds it complete (by copying the kept
// elements into it) before the old storage is released, so a failed
// allocation or copy leaves the array as it was. Building storage never
// default-constructs elements: only an explicit Array(n) does, and that is the
// one place where default agents (and their random positions) are made.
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
    }

    Array(const Array& other)
    {
        items = copyOf(other.items, other.count);
        count = other.count;
    }

    Array& operator=(const Array& other)
    {
        if (this == &other)
            return *this;
        T* storage = copyOf(other.items, other.count);
        destroy(items, count);
        items = storage;
        count = other.count;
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
        T* storage = allocate(count + 1);
        int made = 0;
        try {
            for (; made < count; ++made)
                ::new (static_cast<void*>(storage + made)) T(items[made]);
            ::new (static_cast<void*>(storage + made)) T(value);
            ++made;
        } catch (...) {
            destroy(storage, made);
            throw;
        }
        destroy(items, count);
        items = storage;
        ++count;
    }

    // Removes element i; an index outside the array changes nothing.
    void removeAt(int i)
    {
        if (i < 0 || i >= count)
            return;
        if (count == 1) {
            destroy(items, count);
            items = nullptr;
            count = 0;
            return;
        }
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
    }

    // True when the array holds storage; an empty array never does.
    bool hasStorage() const { return items != nullptr; }

private:
    static T* allocate(int n)
    {
        return static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(n)));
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

    static void destroy(T* storage, int n)
    {
        if (!storage)
            return;
        std::destroy_n(storage, n);
        ::operator delete(storage);
    }

    T* items = nullptr;
    int count = 0;
};
