/*
 * Turns integers and doubles into little-endian bytes and back, by shifts, so the host's byte
 * order does not matter. Reads pass through ByteReader::bytes: a short read clears good, and while
 * it is clear the source is not touched again.
 */
#include "document/ByteCodec.h"

#include <bit>
#include <cstring>

std::size_t MemoryByteSource::read(unsigned char* out, std::size_t count)
{
    const std::size_t available = size - offset;
    const std::size_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(out, data + offset, n);
    offset += n;
    return n;
}

double doubleFromBytes(const unsigned char* b)
{
    std::uint64_t bits = 0;
    // Starts at the last byte, the most significant: bytes 34 12 and six zeros give 0x1234.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    return std::bit_cast<double>(bits);
}

bool ByteReader::bytes(unsigned char* out, std::size_t count)
{
    if (good && source.read(out, count) != count)
        good = false;
    return good;
}

std::uint64_t ByteReader::raw(int count)
{
    unsigned char b[8];
    // The 0 returned on failure looks like a stored 0; only good tells them apart. The buffer
    // limits count to 8.
    if (!bytes(b, static_cast<std::size_t>(count)))
        return 0;
    std::uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

double ByteReader::f64()
{
    return std::bit_cast<double>(u64());
}

void ByteWriter::u16(int v)
{
    constexpr int largest = 0xFFFF;
    // Out-of-range values are clamped, not wrapped: 70000 is written as 65535 and -3 as 0.
    raw(static_cast<std::uint64_t>(v < 0 ? 0 : v > largest ? largest : v), 2);
}

void ByteWriter::f64(double v)
{
    u64(std::bit_cast<std::uint64_t>(v));
}

void ByteWriter::raw(std::uint64_t v, int count)
{
    for (int i = 0; i < count; ++i)
        u8(static_cast<unsigned>((v >> (8 * i)) & 0xFF));
}
