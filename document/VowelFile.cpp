/*
 * Converts between the bytes of a saved vowel system and a running simulation. The readVowelFile
 * overloads for a path and for memory both end in the one for a source, whose parser fills a
 * VowelFileContents; applyVowelFile then copies that into the simulation and builds the
 * population. writeVowelFile goes the other way. The storedParameters list drives parsing,
 * applying and writing, which keeps their order and widths equal, but the agent record is spelled
 * out by hand in both readAgentRecord and writeVowelFile, so a change to one needs the same change
 * in the other.
 */
#include "document/VowelFile.h"

#include "model/Simulation.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/Synthesiser.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace {

// Compared byte for byte with the start of a file. writeVowelFile writes it as a double, whose
// little-endian bytes have to equal these, or new files would be taken for the older layout.
constexpr unsigned char fileMarkerBytes[8] = {0, 0, 0, 0, 0, 0, 0, 0xC0};  // -2.0
// 65534, standing where an older record has its current phoneme.
constexpr unsigned agentMarker = 0xFFFE;
constexpr double olderLayoutChanceOfDying = 0.01;

// --- Reading -------------------------------------------------------------

bool readAgentRecord(ByteReader& in, StoredAgent& agent)
{
    // The first word decides the layout of the record: the marker announces age and step size,
    // with the phoneme in the word after them; any other value is the phoneme itself.
    int w = in.u16();
    if (in.ok() && w == static_cast<int>(agentMarker)) {
        agent.hasAgeing = true;
        agent.age = in.u16();
        agent.stepSize = in.f64();
        w = in.u16();
    }
    agent.currentPhoneme = w;
    agent.recognisedPhoneme = in.u16();
    agent.recognitionDistance = in.f64();
    agent.gameSuccess = in.u16();

    const int phonemeCount = in.u16();
    // No reservation from the count: a short file claiming many records must
    // not make us allocate for them.
    for (int k = 0; k < phonemeCount && in.ok(); ++k) {
        Phoneme p;
        p.origin = in.i8();
        p.position = in.f64();
        p.height = in.f64();
        p.rounding = in.f64();
        p.useCount = in.u16();
        p.successCount = in.u16();
        // A record cut off in the middle is dropped, and the loop condition then ends the reading.
        if (in.ok())
            agent.phonemes.push_back(p);
    }

    const int formantCount = in.u16();
    for (int k = 0; k < formantCount && in.ok(); ++k) {
        FormantVector f;
        f.F1 = in.f64();
        f.F2 = in.f64();
        f.F3 = in.f64();
        f.F4 = in.f64();
        if (in.ok())
            agent.formants.push_back(f);
    }
    // The loops above merely stop when data runs out; this result is what turns a short record
    // into a failure.
    return in.ok();
}

bool readContents(ByteSource& source, VowelFileContents& c)
{
    ByteReader in(source);
    unsigned char first[8];
    // Taken raw, not as a double, so that a file of length 0 can be told from one that is too
    // short, and the bytes can be compared with the marker.
    const std::size_t got = source.read(first, sizeof first);
    // Nothing to read and no read error is a success: an empty file stands for an empty
    // population.
    if (got == 0 && !source.failed()) {
        c.empty = true;
        return true;
    }
    if (got != sizeof first)
        return false;

    // The current layout begins with a marker where the older one has its
    // first parameter, the quality limit.
    c.hasAgeingParameters = std::memcmp(first, fileMarkerBytes, sizeof first) == 0;
    bool qualityLimitRead = false;
    if (!c.hasAgeingParameters) {
        // In the older layout these eight bytes were already the quality limit. They are decoded
        // here, and the loop below must not read that parameter again.
        c.parameters.qualityLimit = doubleFromBytes(first);
        qualityLimitRead = true;
    }
    for (const StoredParameter& p : storedParameters) {
        if (p.ageing && !c.hasAgeingParameters)
            continue;
        if (p.number == &Parameters::qualityLimit && qualityLimitRead)
            continue;
        if (p.integer)
            c.parameters.*p.integer = in.u16();
        else
            c.parameters.*p.number = in.f64();
    }

    // The count stands at byte 100 in the current layout (marker 8, eleven doubles 88, two
    // integers 4) and at byte 60 in the older one (seven doubles, two integers).
    const int agentCount = in.u16();
    // One test for all parameters and the count, which relies on ok() staying false after a failed
    // read. A count of 0 is valid and gives no agents.
    if (!in.ok())
        return false;
    for (int i = 0; i < agentCount; ++i) {
        StoredAgent agent;
        if (!readAgentRecord(in, agent))
            return false;
        // The two arrays of an agent are parallel everywhere in the program;
        // a record that breaks this would stop the program at its first use.
        if (agent.phonemes.size() != agent.formants.size())
            return false;
        c.agents.push_back(std::move(agent));
    }
    return true;
}

// Reads at most largestVowelFileBytes, even from a file that grows meanwhile.
class FileByteSource : public ByteSource {
public:
    // Borrows the file: whoever opened it closes it, after the last read.
    explicit FileByteSource(std::FILE* file) : file(file) {}
    std::size_t read(unsigned char* out, std::size_t count) override
    {
        // Once the allowance is used up, count becomes 0 and the parser sees an ordinary end of
        // data, not a read error.
        if (count > remaining)
            count = static_cast<std::size_t>(remaining);
        const std::size_t got = std::fread(out, 1, count, file);
        remaining -= got;
        // Keeps the first error. EIO stands in when errno is 0, because 0 here means that nothing
        // failed.
        if (got < count && std::ferror(file) && errorNumber == 0)
            errorNumber = errno ? errno : EIO;
        return got;
    }
    bool failed() const override { return errorNumber != 0; }
    std::string failure() const override { return std::strerror(errorNumber); }

private:
    std::FILE* file;
    unsigned long long remaining = largestVowelFileBytes;
    int errorNumber = 0;
};

}  // namespace

bool readVowelFile(ByteSource& source, VowelFileContents& contents, std::string& error)
{
    // Parsed into a local, so the caller's contents stay as they were when the file turns out bad.
    VowelFileContents read;
    if (!readContents(source, read)) {
        // A read error also shows up as data that ends early, so the source is asked first and its
        // reason is preferred.
        error = source.failed() ? source.failure() : unexpectedFileFormatMessage;
        return false;
    }
    contents = std::move(read);
    return true;
}

bool readVowelFile(const unsigned char* data, std::size_t size, VowelFileContents& contents,
                   std::string& error)
{
    MemoryByteSource source(data, size);
    return readVowelFile(source, contents, error);
}

bool readVowelFile(const std::string& path, VowelFileContents& contents, std::string& error)
{
    long long size = 0;
    std::FILE* file = openRegularFile(path, error, OpenFor::Reading, &size);
    if (!file)
        return false;
    // Refusing by size beforehand gives a message with the numbers; the allowance in
    // FileByteSource covers a file that grows after this check.
    if (size > largestVowelFileBytes) {
        std::fclose(file);
        error = printablePath(path) + ": file too large (" + std::to_string(size) + " bytes, at most " +
                std::to_string(largestVowelFileBytes) + ")";
        return false;
    }
    FileByteSource source(file);
    const bool ok = readVowelFile(source, contents, error);
    std::fclose(file);
    // The path is added to system errors alone; the message about the format stays word for word.
    // Asking the source after fclose is fine, as it looks at its own stored error number.
    if (!ok && source.failed())
        error = printablePath(path) + ": " + error;
    return ok;
}

void applyVowelFile(Simulation& sim, const VowelFileContents& c, Array<Agent>& population)
{
    if (c.empty) {
        // An empty file clears the population and leaves the parameters alone.
        population = Array<Agent>();
        return;
    }
    Parameters& params = sim.params;
    for (const StoredParameter& p : storedParameters) {
        if (p.ageing && !c.hasAgeingParameters)
            continue;
        if (p.integer)
            params.*p.integer = c.parameters.*p.integer;
        else
            params.*p.number = c.parameters.*p.number;
    }
    // An older file stores no ageing parameters: it sets the chance of dying
    // and leaves the other three as they are.
    if (!c.hasAgeingParameters)
        params.chanceOfDying = olderLayoutChanceOfDying;

    // The default agents draw their positions here, in index order, and take
    // the stepSizeYoung just stored.
    Array<Agent> agents;
    for (const StoredAgent& stored : c.agents) {
        Agent agent(sim);
        if (stored.hasAgeing) {
            agent.age = stored.age;
            agent.stepSize = stored.stepSize;
        } else {
            // An older record has neither field: the age starts at 0 and the step size stays as
            // the constructor set it.
            agent.age = 0;
        }
        agent.currentPhoneme = stored.currentPhoneme;
        agent.recognisedPhoneme = stored.recognisedPhoneme;
        agent.recognitionDistance = stored.recognitionDistance;
        agent.gameSuccess = stored.gameSuccess;

        // Just the six stored fields are copied into newly made phonemes; whatever else a Phoneme
        // holds keeps its starting value.
        Array<Phoneme> phonemes(static_cast<int>(stored.phonemes.size()));
        for (int k = 0; k < phonemes.getCount(); ++k) {
            const Phoneme& from = stored.phonemes[static_cast<std::size_t>(k)];
            Phoneme& to = phonemes.at(k);
            to.origin = from.origin;
            to.position = from.position;
            to.height = from.height;
            to.rounding = from.rounding;
            to.useCount = from.useCount;
            to.successCount = from.successCount;
        }
        agent.phonemes = phonemes;

        Array<FormantVector> formants(static_cast<int>(stored.formants.size()));
        for (int k = 0; k < formants.getCount(); ++k)
            formants.at(k) = stored.formants[static_cast<std::size_t>(k)];
        agent.formants = formants;
        agents.append(agent);
    }
    // The old population stays in place until all new agents are complete.
    population = std::move(agents);
}

bool writeVowelFile(const Parameters& p, const Array<Agent>& population, std::string& bytes,
                    std::string& error)
{
    // Both limits are checked before a byte is produced. A count cut down to 65535 would no longer
    // match the records after it, and a reader would lose its place.
    if (population.getCount() > largestStoredCount) {
        error = "Cannot save " + std::to_string(population.getCount()) +
                " agents: the file format holds at most 65535.";
        return false;
    }
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& agent = population.at(i);
        if (agent.phonemes.getCount() > largestStoredCount ||
            agent.formants.getCount() > largestStoredCount) {
            error = "Cannot save agent " + std::to_string(i) + " with " +
                    std::to_string(agent.phonemes.getCount()) +
                    " phonemes: the file format holds at most 65535 per agent.";
            return false;
        }
    }

    std::string out;
    ByteWriter w(out);
    w.f64(-2.0);
    for (const StoredParameter& stored : storedParameters) {
        if (stored.integer)
            w.u16(p.*stored.integer);
        else
            w.f64(p.*stored.number);
    }
    w.u16(population.getCount());
    for (int i = 0; i < population.getCount(); ++i) {
        // An agent with five vowels takes 335 bytes: 26 up to the success count, 2 + 5 × 29 for
        // the phonemes and 2 + 5 × 32 for the formants.
        const Agent& agent = population.at(i);
        w.u16(static_cast<int>(agentMarker));
        w.u16(agent.age);
        w.f64(agent.stepSize);
        w.u16(agent.currentPhoneme);
        w.u16(agent.recognisedPhoneme);
        w.f64(agent.recognitionDistance);
        w.u16(agent.gameSuccess);
        w.u16(agent.phonemes.getCount());
        for (int k = 0; k < agent.phonemes.getCount(); ++k) {
            const Phoneme& ph = agent.phonemes.at(k);
            // The signed origin travels as its byte pattern: -1 is written as 255 and i8 reads it
            // back as -1.
            w.u8(static_cast<unsigned char>(ph.origin));
            w.f64(ph.position);
            w.f64(ph.height);
            w.f64(ph.rounding);
            w.u16(ph.useCount);
            w.u16(ph.successCount);
        }
        w.u16(agent.formants.getCount());
        for (int k = 0; k < agent.formants.getCount(); ++k) {
            const FormantVector& f = agent.formants.at(k);
            w.f64(f.F1);
            w.f64(f.F2);
            w.f64(f.F3);
            w.f64(f.F4);
        }
    }
    // Handed over at the end, so a refusal above leaves the caller's bytes untouched.
    bytes = std::move(out);
    return true;
}
