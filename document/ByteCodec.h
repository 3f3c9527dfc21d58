#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The little-endian bytes of the program's binary files (the vowel-system
// file and the checkpoint): one reader and one writer for both, so that a
// field of a given width is encoded one way everywhere. Doubles are their
// IEEE 754 bits.

// Where a reader takes its bytes from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to count bytes; gives how many were read (fewer only at the
    // end of the data or on an error).
    virtual std::size_t read(unsigned char* out, std::size_t count) = 0;
    // Set when a short read was an error of the system rather than the end.
    virtual bool failed() const { return false; }
    virtual std::string failure() const { return {}; }
};

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const unsigned char* data, std::size_t size) : data(data), size(size) {}
    std::size_t read(unsigned char* out, std::size_t count) override;
    // The bytes not read yet.
    std::size_t left() const { return size - offset; }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t offset = 0;
};

// The double whose bits are the eight little-endian bytes at b.
double doubleFromBytes(const unsigned char* b);

// Reads fields one after another. The first read that finds too few bytes
// makes ok() false for good; it and every later read give 0, so a caller
// may read a group of fields and look once.
class ByteReader {
public:
    explicit ByteReader(ByteSource& source) : source(source) {}

    bool ok() const { return good; }
    // count bytes into out; false (and ok() false) when fewer were there.
    bool bytes(unsigned char* out, std::size_t count);
    unsigned u8() { return static_cast<unsigned>(raw(1)); }
    char i8() { return static_cast<char>(static_cast<unsigned char>(raw(1))); }
    int u16() { return static_cast<int>(raw(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(raw(4)); }
    std::uint64_t u64() { return raw(8); }
    int i32() { return static_cast<int>(u32()); }
    long long i64() { return static_cast<long long>(u64()); }
    double f64();

private:
    std::uint64_t raw(int count);

    ByteSource& source;
    bool good = true;
};

// Appends fields to out.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out(out) {}

    void bytes(const void* data, std::size_t count) { out.append(static_cast<const char*>(data), count); }
    void u8(unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
    // A 16-bit field never wraps: a value too large for it is stored as the
    // largest it can hold, one below 0 as 0.
    void u16(int v);
    void u32(std::uint32_t v) { raw(v, 4); }
    void u64(std::uint64_t v) { raw(v, 8); }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(long long v) { u64(static_cast<std::uint64_t>(v)); }
    void f64(double v);

private:
    void raw(std::uint64_t v, int count);

    std::string& out;
};
