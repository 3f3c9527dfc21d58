/*
 * Turns a CheckpointContents into one string of bytes and back. writeCheckpoint and readCheckpoint
 * walk the same fields in the same order, and the bytes carry no field names, so a change on one
 * side needs its mirror on the other and a new version number. Reading goes from the cheapest test
 * to the dearest: magic, version, checksum, then the fields with each count bounded by the bytes
 * left, then the range checks of checkContents. The result is built in a local and handed to the
 * caller only when all of that has passed.
 */
#include "document/Checkpoint.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "document/ByteCodec.h"
#include "document/PlausibleValues.h"
#include "document/VowelFile.h"
#include "io/TextFile.h"

namespace {

// A parameter as the checkpoint stores it, in the declared order.
struct StoredMember {
    // One of the two pointers is set and the other stays null; the loops that write and read test
    // number first and take integer otherwise.
    double Parameters::*number = nullptr;
    int Parameters::*integer = nullptr;
};

// The order here is the order in the file, because writer and reader both loop over this table. An
// entry with one pointer is a double; an int needs the leading nullptr to reach the second member.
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

// Writes 41 bytes: 1 for the origin, 24 for three doubles, 16 for four ints. phonemeBytes counts
// the same sum, so a field added here must be added there and in readPhoneme.
void writePhoneme(ByteWriter& w, const Phoneme& p)
{
    w.u8(static_cast<unsigned char>(p.origin));
    w.f64(p.position);
    w.f64(p.height);
    w.f64(p.rounding);
    w.i32(p.useCount);
    w.i32(p.successCount);
    w.i32(p.usedFlag);
    w.i32(p.newFlag);
}

// Does not look for a short read itself: the reader then gives 0 for the missing fields, and the
// caller finds out through in.ok().
Phoneme readPhoneme(ByteReader& in)
{
    Phoneme p;
    p.origin = in.i8();
    p.position = in.f64();
    p.height = in.f64();
    p.rounding = in.f64();
    p.useCount = in.i32();
    p.successCount = in.i32();
    p.usedFlag = in.i32();
    p.newFlag = in.i32();
    return p;
}

// A field of the game state in the width its type has in the file.
void writeField(ByteWriter& w, int v) { w.i32(v); }
// Overload resolution picks the width from the type of the member, so forEachGameStateField needs
// no table of widths.
void writeField(ByteWriter& w, double v) { w.f64(v); }
void writeField(ByteWriter& w, char v) { w.u8(static_cast<unsigned char>(v)); }
void writeField(ByteWriter& w, long long v) { w.i64(v); }
// A non-const reference binds only to a variable of exactly this type, so a member of a type
// without an overload fails to compile rather than being read in another width.
void readField(ByteReader& in, int& v) { v = in.i32(); }
void readField(ByteReader& in, double& v) { v = in.f64(); }
void readField(ByteReader& in, char& v) { v = in.i8(); }
void readField(ByteReader& in, long long& v) { v = in.i64(); }

// Bytes of a phoneme and of a formant vector: counts above what the rest of
// the data can hold are refused before anything is allocated for them.
constexpr std::size_t phonemeBytes = 1 + 3 * 8 + 4 * 4;
// Four doubles, F1 to F4, 32 bytes.
constexpr std::size_t formantBytes = 4 * 8;
// An agent with an empty repertoire: the terms follow the order in which writeCheckpoint stores
// the fields, and the last 4 is the phoneme count. The sum is 97 bytes.
constexpr std::size_t smallestAgentBytes = 4 + 4 + 8 + 4 + 4 + 8 + 4 + phonemeBytes + 8 + 8 + 4;

// Entry n is what the eight single-bit steps make of the byte n, so the checksum can take a whole
// byte with one lookup.
constexpr std::array<std::uint64_t, 256> crcTable()
{
    constexpr std::uint64_t polynomial = 0xC96C5795D7870F42ULL;  // ECMA-182, reflected
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t n = 0; n < 256; ++n) {
        std::uint64_t crc = n;
        // In the reflected form the lowest bit leaves first, hence the shift to the right.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
        table[n] = crc;
    }
    return table;
}

// Being constexpr, the table is filled at compile time and is ready before any code runs.
constexpr std::array<std::uint64_t, 256> crc64Table = crcTable();
constexpr std::size_t checksumBytes = 8;
// The first version: no madeBy, no checksum.
constexpr std::uint32_t firstVersion = 1;
// The version before the success window.
constexpr std::uint32_t secondVersion = 2;

}  // namespace

// The low byte of the running value, combined with the next data byte, picks the table entry; the
// other seven bytes move down. With size 0 the loop does not run and the two flips cancel, giving
// 0.
std::uint64_t checkpointChecksum(const unsigned char* data, std::size_t size)
{
    std::uint64_t crc = ~std::uint64_t(0);
    for (std::size_t i = 0; i < size; ++i)
        crc = crc64Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool isCheckpoint(const unsigned char* data, std::size_t size)
{
    // The size is tested first, so memcmp does not read past data shorter than the magic.
    return size >= sizeof checkpointMagic && std::memcmp(data, checkpointMagic, sizeof checkpointMagic) == 0;
}

bool isCheckpointFile(const std::string& path)
{
    std::string error;
    // The reason for a failure is dropped: here a file that cannot be opened is simply not a
    // checkpoint.
    std::FILE* file = openRegularFile(path, error);
    if (!file)
        return false;
    unsigned char head[sizeof checkpointMagic];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // For a file shorter than the magic, got is too small and isCheckpoint answers before it looks
    // at the part of head that was not filled.
    return isCheckpoint(head, got);
}

std::string writeCheckpoint(const CheckpointContents& c)
{
    std::string out;
    ByteWriter w(out);
    w.bytes(checkpointMagic, sizeof checkpointMagic);
    w.u32(checkpointVersion);
    // The length stored is the length after cutting: a text of 300 bytes is written as 256 and its
    // first 256 bytes, which the reader's limit accepts.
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
    // Writer and reader visit the game state through the same function, so the order of these
    // fields cannot differ between them.
    forEachGameStateField(c.game, [&w](auto field) { writeField(w, field); });
    // No count is stored, as the array has a fixed size; changing that size changes the format.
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
        writePhoneme(w, a.addedPhoneme);
        w.f64(a.posY);
        w.f64(a.posX);
        // This count stands for the formant vectors as well.
        w.u32(static_cast<std::uint32_t>(a.phonemes.getCount()));
        for (int k = 0; k < a.phonemes.getCount(); ++k)
            writePhoneme(w, a.phonemes.at(k));
        // Their number is not written, and the reader expects one for each phoneme. An agent whose
        // two arrays differ in length would shift everything stored after it.
        for (int k = 0; k < a.formants.getCount(); ++k) {
            const FormantVector& f = a.formants.at(k);
            for (double v : {f.F1, f.F2, f.F3, f.F4})
                w.f64(v);
        }
    }
    // An unknown window is stored as -1 games.
    w.i64(c.success.known ? c.success.games : -1);
    // With an unknown window the pair is -1 and 0, which is what the reader looks for.
    w.i64(c.success.known ? c.success.won : 0);
    w.u8(c.success.written ? 1 : 0);
    // The checksum is computed as the argument, before u64 appends to out, so it covers all bytes
    // so far and not itself.
    w.u64(checkpointChecksum(reinterpret_cast<const unsigned char*>(out.data()), out.size()));
    return out;
}

namespace {

// The checks of what the program can have written, past the counts. The
// doubles of the agents, the resonators and the parameters a vowel-system
// file stores may be anything such a file holds; the agents' places are
// drawn or kept inside the agent space.
void checkContents(const CheckpointContents& c, PlausibleValues& check)
{
    check.parameters(c.params);
    check.integer("pulse countdown", c.pulseCountdown, 0, INT_MAX);
    const Statistics& s = c.statistics;
    check.integer("imitatedPhonemesAdded", s.imitatedPhonemesAdded, 0, INT_MAX);
    check.integer("randomPhonemesAdded", s.randomPhonemesAdded, 0, INT_MAX);
    check.integer("phonemesShifted", s.phonemesShifted, 0, INT_MAX);
    check.integer("badPhonemesDeleted", s.badPhonemesDeleted, 0, INT_MAX);
    check.integer("phonemesMerged", s.phonemesMerged, 0, INT_MAX);
    const GameState& g = c.game;
    check.flag("logGames", g.logGames);
    check.flag("soundOn", g.soundOn);
    check.flag("continuousPlay", g.continuousPlay);
    check.integer("hearerPhonemeCount", g.hearerPhonemeCount, 0, INT_MAX);
    check.integer("speakerPhonemeCount", g.speakerPhonemeCount, 0, INT_MAX);
    check.number("averageSuccess", g.averageSuccess, 0.0, 1.0);
    check.flag("lastResult", g.lastResult);
    check.integer("gamesPlayed", g.gamesPlayed, 0, largestGamesPlayed);
    // An unknown window has no counts to check. A known one nests: after 500 games a window may
    // hold at most 500, and one of 100 games at most 100 successes. A stored -1 with successes
    // other than 0 still counts as known and fails the lower bound here.
    if (c.success.known) {
        check.integer("successWindowGames", c.success.games, 0, g.gamesPlayed);
        check.integer("successWindowWon", c.success.won, 0, c.success.games);
    }
    // Both -1 before the first game, then agents of the last one; the
    // population may have lost them since (deaths, removals), so there is no
    // upper bound.
    const bool beforeFirstGame = g.speakerIndex < 0;
    check.integer("speakerIndex", g.speakerIndex, -1, INT_MAX);
    // With speakerIndex -1 the range is -1 to -1, so the hearer must be -1 too. With speakerIndex
    // 3 it starts at 0, and a hearer of -1 is refused.
    check.integer("hearerIndex", g.hearerIndex, beforeFirstGame ? -1 : 0, beforeFirstGame ? -1 : INT_MAX);
    // Stops after the first agent with a problem, since one is enough to refuse the data.
    for (int i = 0; i < c.agents.getCount() && check.ok(); ++i) {
        const Agent& a = c.agents.at(i);
        check.atAgent(i);
        check.integer("currentPhoneme", a.currentPhoneme, 0, INT_MAX);
        check.integer("recognisedPhoneme", a.recognisedPhoneme, 0, INT_MAX);
        check.integer("gameSuccess", a.gameSuccess, 0, INT_MAX);
        check.integer("age", a.age, 0, INT_MAX);
        check.flag("phonemeAdded", a.phonemeAdded);
        check.number("posX", a.posX, 0.0, agentSpaceSize);
        check.number("posY", a.posY, 0.0, agentSpaceSize);
        // The added phoneme is a field of its own and has no index in the repertoire, so -1 takes
        // the place of one.
        check.atVowel(-1);
        check.phoneme(a.addedPhoneme);
        for (int k = 0; k < a.phonemes.getCount(); ++k) {
            check.atVowel(k);
            check.phoneme(a.phonemes.at(k));
        }
    }
}

}  // namespace

bool readCheckpoint(const unsigned char* data, std::size_t size, CheckpointContents& contents, std::string& error)
{
    if (!isCheckpoint(data, size)) {
        error = unexpectedFileFormatMessage;
        return false;
    }
    // A reader of its own for the version, because where the fields end depends on it. The second
    // reader below starts just after these four bytes.
    MemoryByteSource headBytes(data + sizeof checkpointMagic, size - sizeof checkpointMagic);
    ByteReader head(headBytes);
    const std::uint32_t version = head.u32();
    if (!head.ok()) {
        error = unexpectedFileFormatMessage;
        return false;
    }
    if (version != checkpointVersion && version != secondVersion && version != firstVersion) {
        error = "a checkpoint of version " + std::to_string(version) + ", which this program does not read";
        return false;
    }
    // The checksum covers the magic and the version too; what it covers is
    // read only once it matches.
    const std::size_t start = sizeof checkpointMagic + 4;
    std::size_t end = size;
    if (version != firstVersion) {
        // Magic, version and checksum take 20 bytes. With 15, end would be 7, before start at 12,
        // and end - start would wrap to a huge size.
        if (size < start + checksumBytes) {
            error = unexpectedFileFormatMessage;
            return false;
        }
        end = size - checksumBytes;
        MemoryByteSource storedBytes(data + end, checksumBytes);
        if (ByteReader(storedBytes).u64() != checkpointChecksum(data, end)) {
            error = damagedCheckpointMessage;
            return false;
        }
    }
    // The stored checksum lies outside this source, so left() reaches 0 exactly after the last
    // field in every version.
    MemoryByteSource bytes(data + start, end - start);
    ByteReader in(bytes);
    const auto unexpected = [&error] {
        error = unexpectedFileFormatMessage;
        return false;
    };
    CheckpointContents c;
    if (version != firstVersion) {
        const std::uint32_t madeBy = in.u32();
        // The limits are tested before resize, so a false length allocates nothing.
        if (!in.ok() || madeBy > largestMadeByBytes || madeBy > bytes.left())
            return unexpected();
        c.madeBy.resize(madeBy);
        in.bytes(reinterpret_cast<unsigned char*>(c.madeBy.data()), madeBy);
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
    forEachGameStateField(c.game, [&in](auto& field) { readField(in, field); });
    for (Resonator& r : c.resonators)
        for (double* v : {&r.a, &r.b, &r.c, &r.out, &r.prev1, &r.prev2})
            *v = in.f64();
    const std::uint32_t agents = in.u32();
    // Dividing the bytes left avoids a product that could overflow: 970 bytes allow at most 10
    // agents of 97 bytes.
    if (!in.ok() || agents > bytes.left() / smallestAgentBytes)
        return unexpected();
    for (std::uint32_t i = 0; i < agents; ++i) {
        // The zeros only give an object to fill; the stored fields replace its state below.
        Agent a(0.0, 0.0, 0.0);
        a.currentPhoneme = in.i32();
        a.recognisedPhoneme = in.i32();
        a.recognitionDistance = in.f64();
        a.gameSuccess = in.i32();
        a.age = in.i32();
        a.stepSize = in.f64();
        a.phonemeAdded = in.i32();
        a.addedPhoneme = readPhoneme(in);
        a.posY = in.f64();
        a.posX = in.f64();
        const std::uint32_t phonemes = in.u32();
        // Each phoneme needs 41 bytes and its formant vector 32, so 730 bytes left allow at most
        // 10.
        if (!in.ok() || phonemes > bytes.left() / (phonemeBytes + formantBytes))
            return unexpected();
        for (std::uint32_t k = 0; k < phonemes; ++k)
            a.phonemes.append(readPhoneme(in));
        // The vectors follow all the phonemes rather than alternating with them, hence a second
        // loop over the same count.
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
    // In the older versions the window stays unknown and written stays 0, which passes the flag
    // check below.
    c.success.known = version == checkpointVersion;
    unsigned written = 0;
    if (c.success.known) {
        c.success.games = in.i64();
        c.success.won = in.i64();
        // The raw byte is kept beside the bool, because a 2 would otherwise turn into false and
        // escape the check for 0 or 1.
        written = in.u8();
        c.success.written = written == 1;
        // Turns the stored pair back into an unknown window with zero counts, keeping the written
        // mark.
        if (c.success.games == -1 && c.success.won == 0)
            c.success = {0, 0, false, c.success.written};
    }
    // One look is enough for all fields since the last count, as a short read leaves ok() false
    // for good. Bytes left over are refused as well.
    if (!in.ok() || bytes.left() != 0)
        return unexpected();
    PlausibleValues check;
    check.flag("successWindowWritten", static_cast<int>(written));
    checkContents(c, check);
    if (!check.ok()) {
        error = check.firstProblem();
        return false;
    }
    // The first point where the caller's contents change; every refusal above leaves them as they
    // were.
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
