/*
 * Records the vowels of a population as points in the F2' and F1 plane and keeps such snapshots in
 * a binary film file. The file is a 16-byte header followed by snapshots end to end, with no count
 * of them, so decodeFilmFile reads until the bytes run out. Each snapshot tells its own length
 * through its agent count and the vowel count of each agent. An incomplete last snapshot costs
 * only itself and gives a warning, while values no run can produce refuse the whole file.
 */
#include "document/FilmSnapshots.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <cstring>

#include "document/Nolvadoc.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "model/Synthesiser.h"

namespace {

constexpr char magic[8] = {'N', 'O', 'L', 'V', 'A', 'F', 'L', 'M'};
constexpr std::uint32_t formatVersion = 1;
// Eight bytes of magic, four of version and four of zero.
constexpr std::size_t headerSize = 16;
// A snapshot's fixed part: games, system size, success, agent count.
constexpr std::size_t fixedSize = 8 + 4 + 8 + 4;

// Appends the bits of value lowest byte first, whatever the byte order of the machine. U is the
// unsigned type of the same size; a type that is not 2, 4 or 8 bytes wide fails to compile in the
// bit_cast.
template <typename T> void put(std::string& out, T value)
{
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;
    U bits = std::bit_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out += static_cast<char>(bits & 0xFFu);
        bits = static_cast<U>(bits >> 8);
    }
}

// The inverse of put. It checks no bounds: the caller must know that sizeof(T) bytes exist from at
// onwards.
template <typename T> T get(const std::string& in, std::size_t at)
{
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;
    U bits = 0;
    // Goes from the highest byte down. The cast to unsigned char keeps a byte of 0x80 or more from
    // being sign-extended over the bits already gathered.
    for (std::size_t i = sizeof(T); i-- > 0;)
        bits = static_cast<U>((bits << 8) | static_cast<unsigned char>(in[at + i]));
    return std::bit_cast<T>(bits);
}

// A number as a message shows it, whatever the locale: nan, inf, 1.5.
std::string shownNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The shortest text that reads back as the same double takes at most 24 characters, so it
    // fits.
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, value);
    return failure == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

FilmSnapshot takeFilmSnapshot(const CVornixDoc& doc)
{
    FilmSnapshot s;
    const VowelSystemMeasurement m = doc.measure();
    s.games = doc.gamesPlayed;
    // The field is unsigned, so a negative size is stored as 0 instead of wrapping to a huge one.
    s.systemSize = static_cast<std::uint32_t>(m.systemSize < 0 ? 0 : m.systemSize);
    s.averageSuccess = doc.averageSuccess;
    const int agents = doc.population().getCount();
    s.firstVowel.reserve(static_cast<std::size_t>(agents) + 1);
    for (int i = 0; i < agents; ++i) {
        const Agent& agent = doc.population().at(i);
        // An agent with more vowels than the file can count keeps its first
        // 65535 in the film.
        const int n = std::min(agent.phonemeCount(), 65535);
        // Both coordinates are pushed together, so f2Prime and f1 keep the same length and index k
        // is one vowel in both.
        for (int j = 0; j < n; ++j) {
            const FormantVector& f = agent.formants.at(j);
            s.f2Prime.push_back(static_cast<float>(barkF2Prime(f)));
            s.f1.push_back(static_cast<float>(barkF1(f)));
        }
        // Where this agent's vowels end and the next agent's begin: agents with 3, 0 and 2 vowels
        // push 3, 3 and 5.
        s.firstVowel.push_back(static_cast<std::uint32_t>(s.f1.size()));
    }
    return s;
}

std::string filmFileHeader()
{
    std::string out(magic, sizeof magic);
    put(out, formatVersion);
    // Fills the header up to headerSize; the readers here do not look at these bytes.
    put(out, std::uint32_t{0});
    return out;
}

bool isFilmFileHeader(const std::string& bytes)
{
    return bytes.size() >= headerSize && std::memcmp(bytes.data(), magic, sizeof magic) == 0 &&
           get<std::uint32_t>(bytes, 8) == formatVersion;
}

std::string encodeFilmSnapshot(const FilmSnapshot& s)
{
    std::string out;
    const std::size_t agents = s.agents();
    // The exact length: three agents with five vowels in all take 24 + 6 + 40 = 70 bytes.
    out.reserve(fixedSize + 2 * agents + 8 * s.f1.size());
    put(out, s.games);
    put(out, s.systemSize);
    put(out, s.averageSuccess);
    put(out, static_cast<std::uint32_t>(agents));
    // The file holds counts, not offsets. Each must fit 16 bits, which the limit of 65535 in
    // takeFilmSnapshot ensures.
    for (std::size_t i = 0; i < agents; ++i)
        put(out, static_cast<std::uint16_t>(s.firstVowel[i + 1] - s.firstVowel[i]));
    for (std::size_t k = 0; k < s.f1.size(); ++k) {
        put(out, s.f2Prime[k]);
        put(out, s.f1[k]);
    }
    return out;
}

// Returns true with a warning when only the end is missing, and false with an error and no
// snapshots when the data cannot be right. A file with nothing after its header is valid and gives
// an empty list.
bool decodeFilmFile(const std::string& bytes, std::vector<FilmSnapshot>& snapshots, std::string& error,
                    std::string& warning)
{
    snapshots.clear();
    warning.clear();
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        error = "not a film snapshot file";
        return false;
    }
    if (get<std::uint32_t>(bytes, 8) != formatVersion) {
        error = "a film snapshot file of another format version";
        return false;
    }
    std::size_t at = headerSize;
    // Returns true because the snapshots before the cut are complete and stay usable.
    const auto cutOff = [&] {
        warning = "the last snapshot is cut off and left out (" + std::to_string(snapshots.size()) +
                  " complete)";
        return true;
    };
    // What no run can have written: the file is damaged, and drawing it
    // would show something that never happened.
    std::size_t start = at;
    const auto impossible = [&](const std::string& what) {
        error = "snapshot " + std::to_string(snapshots.size() + 1) + " (byte " + std::to_string(start) +
                "): " + what;
        // Cleared after the message is built, since its number comes from the size of the list.
        snapshots.clear();
        return false;
    };
    while (at < bytes.size()) {
        start = at;
        const std::size_t left = bytes.size() - at;
        if (left < fixedSize)
            return cutOff();
        FilmSnapshot s;
        s.games = get<std::int64_t>(bytes, at);
        s.systemSize = get<std::uint32_t>(bytes, at + 8);
        s.averageSuccess = get<double>(bytes, at + 12);
        const std::uint32_t agents = get<std::uint32_t>(bytes, at + 20);
        if (s.games < 0)
            return impossible("games " + std::to_string(s.games) + ", a negative count");
        // Written as a negated range so that nan, for which both comparisons are false, is refused
        // too.
        if (!(s.averageSuccess >= 0.0 && s.averageSuccess <= 1.0))
            return impossible("average success " + shownNumber(s.averageSuccess) + ", not between 0 and 1");
        if (agents > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return impossible(std::to_string(agents) + " agents, more than a population can hold");
        at += fixedSize;
        // Counted before anything is allocated: a damaged count cannot ask
        // for more memory than the file holds.
        if (bytes.size() - at < 2ull * agents)
            return cutOff();
        s.firstVowel.reserve(static_cast<std::size_t>(agents) + 1);
        // Summed in 64 bits, so a total beyond 32 bits is noticed before it is narrowed for
        // firstVowel.
        std::uint64_t vowels = 0;
        for (std::uint32_t i = 0; i < agents; ++i) {
            vowels += get<std::uint16_t>(bytes, at + 2ull * i);
            if (vowels > std::numeric_limits<std::uint32_t>::max())
                return impossible("more vowels than a snapshot can count");
            s.firstVowel.push_back(static_cast<std::uint32_t>(vowels));
        }
        // Every category of the system holds at least one of the vowels.
        if (s.systemSize > vowels)
            return impossible("a system of " + std::to_string(s.systemSize) + " categories made of " +
                              std::to_string(vowels) + " vowels");
        at += 2ull * agents;
        // Two floats of four bytes for each vowel, tested before the resizes below.
        if (bytes.size() - at < 8 * vowels)
            return cutOff();
        s.f2Prime.resize(vowels);
        s.f1.resize(vowels);
        for (std::uint64_t k = 0; k < vowels; ++k) {
            s.f2Prime[k] = get<float>(bytes, at + 8 * k);
            s.f1[k] = get<float>(bytes, at + 8 * k + 4);
            if (!std::isfinite(s.f2Prime[k]) || !std::isfinite(s.f1[k]))
                return impossible("vowel " + std::to_string(k + 1) + " is not a point (F2' " +
                                  shownNumber(s.f2Prime[k]) + ", F1 " + shownNumber(s.f1[k]) + ")");
        }
        at += 8 * vowels;
        snapshots.push_back(std::move(s));
    }
    return true;
}

bool readFilmFile(const std::string& path, std::vector<FilmSnapshot>& snapshots, std::string& error,
                  std::string& warning)
{
    std::string bytes;
    if (!readRegularFile(path, bytes, error))
        return false;
    if (!decodeFilmFile(bytes, snapshots, error, warning)) {
        // Names the file here, as decodeFilmFile knows only bytes.
        error = printablePath(path) + ": " + error;
        return false;
    }
    if (!warning.empty())
        warning = printablePath(path) + ": " + warning;
    return true;
}
