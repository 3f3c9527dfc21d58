#include "document/Checkpoint.h"

#include <array>
#include <bit>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "document/VowelFile.h"
#include "io/TextFile.h"

namespace {

// A parameter as the checkpoint stores it, in the declared order.
struct StoredMember {
    double Parameters::*number = nullptr;
    int Parameters::*integer = nullptr;
};

constexpr StoredMember parameterMembers[] = {
    {&Parameters::stepSizeYoung},      {&Parameters::stepSizeOld},
    {&Parameters::speedOfAging},       {&Parameters::chanceOfDying},
    {&Parameters::chanceOfNewAgent},   {&Parameters::lambda},
    {nullptr, &Parameters::numberOfCycles},
    {&Parameters::qualityLimit},       {&Parameters::probNewPhoneme},
    {&Parameters::probCleanUp},        {&Parameters::articulatorNoise},
    {&Parameters::formantNoise},       {&Parameters::distanceImportance},
    {&Parameters::distanceThreshold},  {nullptr, &Parameters::cleanUpMinUses},
    {nullptr, &Parameters::randomPhonemeTrials},
    {&Parameters::reservedRate},       {nullptr, &Parameters::imitationMaxPasses},
};
// A parameter added to Parameters must be added above (and the version
// raised): this fails to compile until it is.
// (Fourteen doubles and four ints, with the padding after numberOfCycles and
// at the end.)
static_assert(std::size(parameterMembers) == 18 && sizeof(Parameters) == 14 * 8 + 4 * 4 + 2 * 4,
              "every member of Parameters must be in the checkpoint");

class Writer {
public:
    void bytes(const void* data, std::size_t n) { out.append(static_cast<const char*>(data), n); }
    void u8(unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((v >> (8 * i)) & 0xFF);
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<unsigned>((v >> (8 * i)) & 0xFF));
    }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(long long v) { u64(static_cast<std::uint64_t>(v)); }
    void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void phoneme(const Phoneme& p)
    {
        u8(static_cast<unsigned char>(p.origin));
        f64(p.position);
        f64(p.height);
        f64(p.rounding);
        i32(p.useCount);
        i32(p.successCount);
        i32(p.usedFlag);
        i32(p.newFlag);
    }

    std::string out;
};

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data(data), size(size) {}

    bool ok() const { return good; }
    std::size_t left() const { return size - at; }

    std::uint64_t raw(int n)
    {
        if (!good || left() < static_cast<std::size_t>(n)) {
            good = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
        at += static_cast<std::size_t>(n);
        return v;
    }
    char i8() { return static_cast<char>(static_cast<unsigned char>(raw(1))); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(raw(4)); }
    std::uint64_t u64() { return raw(8); }
    int i32() { return static_cast<int>(u32()); }
    long long i64() { return static_cast<long long>(u64()); }
    double f64() { return std::bit_cast<double>(u64()); }
    Phoneme phoneme()
    {
        Phoneme p;
        p.origin = i8();
        p.position = f64();
        p.height = f64();
        p.rounding = f64();
        p.useCount = i32();
        p.successCount = i32();
        p.usedFlag = i32();
        p.newFlag = i32();
        return p;
    }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
    bool good = true;
};

// Bytes of a phoneme and of a formant vector: counts above what the rest of
// the data can hold are refused before anything is allocated for them.
constexpr std::size_t phonemeBytes = 1 + 3 * 8 + 4 * 4;
constexpr std::size_t formantBytes = 4 * 8;
constexpr std::size_t smallestAgentBytes = 4 + 4 + 8 + 4 + 4 + 8 + 4 + phonemeBytes + 8 + 8 + 4;

constexpr std::array<std::uint64_t, 256> crcTable()
{
    constexpr std::uint64_t polynomial = 0xC96C5795D7870F42ULL;  // ECMA-182, reflected
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t n = 0; n < 256; ++n) {
        std::uint64_t crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
        table[n] = crc;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> crc64Table = crcTable();
constexpr std::size_t checksumBytes = 8;
// The version the earlier releases wrote: no madeBy, no checksum.
constexpr std::uint32_t firstVersion = 1;

}  // namespace

std::uint64_t checkpointChecksum(const unsigned char* data, std::size_t size)
{
    std::uint64_t crc = ~std::uint64_t(0);
    for (std::size_t i = 0; i < size; ++i)
        crc = crc64Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool isCheckpoint(const unsigned char* data, std::size_t size)
{
    return size >= sizeof checkpointMagic && std::memcmp(data, checkpointMagic, sizeof checkpointMagic) == 0;
}

bool isCheckpointFile(const std::string& path)
{
    std::string error;
    std::FILE* file = openRegularFile(path, error);
    if (!file)
        return false;
    unsigned char head[sizeof checkpointMagic];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return isCheckpoint(head, got);
}

std::string writeCheckpoint(const CheckpointContents& c)
{
    Writer w;
    w.bytes(checkpointMagic, sizeof checkpointMagic);
    w.u32(checkpointVersion);
    const std::size_t madeBy = c.madeBy.size() < largestMadeByBytes ? c.madeBy.size() : largestMadeByBytes;
    w.u32(static_cast<std::uint32_t>(madeBy));
    w.bytes(c.madeBy.data(), madeBy);
    for (const StoredMember& m : parameterMembers) {
        if (m.number)
            w.f64(c.params.*m.number);
        else
            w.i32(c.params.*m.integer);
    }
    w.u32(c.randomState);
    w.u64(c.drawCount);
    w.i32(c.pulseCountdown);
    const Statistics& s = c.statistics;
    for (int v : {s.imitatedPhonemesAdded, s.randomPhonemesAdded, s.phonemesShifted, s.badPhonemesDeleted,
                  s.phonemesMerged})
        w.i32(v);
    const CheckpointGameState& g = c.game;
    for (int v : {g.logGames, g.soundOn, g.continuousPlay, g.agentCountChange, g.hearerPhonemeCount,
                  g.speakerPhonemeCount})
        w.i32(v);
    w.f64(g.averageSuccess);
    w.u8(static_cast<unsigned char>(g.speakerSymbol));
    w.u8(static_cast<unsigned char>(g.hearerSymbol));
    w.i32(g.hearerIndex);
    w.i32(g.speakerIndex);
    w.i32(g.lastResult);
    w.i64(g.gamesPlayed);
    for (const Resonator& r : c.resonators)
        for (double v : {r.a, r.b, r.c, r.out, r.prev1, r.prev2})
            w.f64(v);
    w.u32(static_cast<std::uint32_t>(c.agents.getCount()));
    for (int i = 0; i < c.agents.getCount(); ++i) {
        const Agent& a = c.agents.at(i);
        w.i32(a.currentPhoneme);
        w.i32(a.recognisedPhoneme);
        w.f64(a.recognitionDistance);
        w.i32(a.gameSuccess);
        w.i32(a.age);
        w.f64(a.stepSize);
        w.i32(a.phonemeAdded);
        w.phoneme(a.addedPhoneme);
        w.f64(a.posY);
        w.f64(a.posX);
        w.u32(static_cast<std::uint32_t>(a.phonemes.getCount()));
        for (int k = 0; k < a.phonemes.getCount(); ++k)
            w.phoneme(a.phonemes.at(k));
        for (int k = 0; k < a.formants.getCount(); ++k) {
            const FormantVector& f = a.formants.at(k);
            for (double v : {f.F1, f.F2, f.F3, f.F4})
                w.f64(v);
        }
    }
    w.u64(checkpointChecksum(reinterpret_cast<const unsigned char*>(w.out.data()), w.out.size()));
    return std::move(w.out);
}

bool readCheckpoint(const unsigned char* data, std::size_t size, CheckpointContents& contents, std::string& error)
{
    if (!isCheckpoint(data, size)) {
        error = unexpectedFileFormatMessage;
        return false;
    }
    Reader head(data + sizeof checkpointMagic, size - sizeof checkpointMagic);
    const std::uint32_t version = head.u32();
    if (!head.ok()) {
        error = unexpectedFileFormatMessage;
        return false;
    }
    if (version != checkpointVersion && version != firstVersion) {
        error = "a checkpoint of version " + std::to_string(version) + ", which this program does not read";
        return false;
    }
    // The checksum covers the magic and the version too; what it covers is
    // read only once it matches.
    const std::size_t start = sizeof checkpointMagic + 4;
    std::size_t end = size;
    if (version == checkpointVersion) {
        if (size < start + checksumBytes) {
            error = unexpectedFileFormatMessage;
            return false;
        }
        end = size - checksumBytes;
        Reader stored(data + end, checksumBytes);
        if (stored.u64() != checkpointChecksum(data, end)) {
            error = damagedCheckpointMessage;
            return false;
        }
    }
    Reader in(data + start, end - start);
    CheckpointContents c;
    if (version == checkpointVersion) {
        const std::uint32_t madeBy = in.u32();
        if (!in.ok() || madeBy > largestMadeByBytes || madeBy > in.left()) {
            error = unexpectedFileFormatMessage;
            return false;
        }
        for (std::uint32_t k = 0; k < madeBy; ++k)
            c.madeBy.push_back(in.i8());
    }
    for (const StoredMember& m : parameterMembers) {
        if (m.number)
            c.params.*m.number = in.f64();
        else
            c.params.*m.integer = in.i32();
    }
    c.randomState = in.u32();
    c.drawCount = in.u64();
    c.pulseCountdown = in.i32();
    Statistics& s = c.statistics;
    for (int* v : {&s.imitatedPhonemesAdded, &s.randomPhonemesAdded, &s.phonemesShifted, &s.badPhonemesDeleted,
                   &s.phonemesMerged})
        *v = in.i32();
    CheckpointGameState& g = c.game;
    for (int* v : {&g.logGames, &g.soundOn, &g.continuousPlay, &g.agentCountChange, &g.hearerPhonemeCount,
                   &g.speakerPhonemeCount})
        *v = in.i32();
    g.averageSuccess = in.f64();
    g.speakerSymbol = in.i8();
    g.hearerSymbol = in.i8();
    g.hearerIndex = in.i32();
    g.speakerIndex = in.i32();
    g.lastResult = in.i32();
    g.gamesPlayed = in.i64();
    for (Resonator& r : c.resonators)
        for (double* v : {&r.a, &r.b, &r.c, &r.out, &r.prev1, &r.prev2})
            *v = in.f64();
    const std::uint32_t agents = in.u32();
    if (!in.ok() || agents > in.left() / smallestAgentBytes) {
        error = unexpectedFileFormatMessage;
        return false;
    }
    for (std::uint32_t i = 0; i < agents; ++i) {
        Agent a(0.0, 0.0, 0.0);
        a.currentPhoneme = in.i32();
        a.recognisedPhoneme = in.i32();
        a.recognitionDistance = in.f64();
        a.gameSuccess = in.i32();
        a.age = in.i32();
        a.stepSize = in.f64();
        a.phonemeAdded = in.i32();
        a.addedPhoneme = in.phoneme();
        a.posY = in.f64();
        a.posX = in.f64();
        const std::uint32_t phonemes = in.u32();
        if (!in.ok() || phonemes > in.left() / (phonemeBytes + formantBytes)) {
            error = unexpectedFileFormatMessage;
            return false;
        }
        for (std::uint32_t k = 0; k < phonemes; ++k)
            a.phonemes.append(in.phoneme());
        for (std::uint32_t k = 0; k < phonemes; ++k) {
            FormantVector f;
            f.F1 = in.f64();
            f.F2 = in.f64();
            f.F3 = in.f64();
            f.F4 = in.f64();
            a.formants.append(f);
        }
        c.agents.append(a);
    }
    const int count = static_cast<int>(agents);
    const auto inPopulation = [count](int index) { return index >= -1 && index < count; };
    if (!in.ok() || in.left() != 0 || !inPopulation(g.speakerIndex) || !inPopulation(g.hearerIndex)) {
        error = unexpectedFileFormatMessage;
        return false;
    }
    contents = std::move(c);
    return true;
}

bool readCheckpointFile(const std::string& path, CheckpointContents& contents, std::string& error)
{
    std::string bytes;
    if (!readRegularFile(path, bytes, error, largestCheckpointBytes))
        return false;
    return readCheckpoint(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), contents, error);
}
