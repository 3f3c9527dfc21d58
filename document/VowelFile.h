#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/ByteCodec.h"
#include "model/Array.h"
#include "model/Agent.h"
#include "model/FormantVector.h"
#include "model/Parameters.h"
#include "model/Phoneme.h"

class Simulation;

// The binary vowel-system file: thirteen parameters and the whole population,
// little-endian, packed. Two layouts are read (the older one lacks the four
// ageing parameters and, per agent, the age and step size); the current one
// is written.

inline constexpr const char* unexpectedFileFormatMessage = "Unexpected file format.";

// A u16 field holds at most this; larger counts cannot be stored.
inline constexpr int largestStoredCount = 65535;

// The largest file that is opened. The format could describe 65535 agents of
// 65535 vowels, some 260 GB; this leaves room for 5000 agents (the most the
// agent commands address) of 200 vowels each, far beyond any population the
// program plays, while reading it stays within a few hundred megabytes.
inline constexpr long long largestVowelFileBytes = 64LL * 1024 * 1024;

// The parameters a file stores, in the order it stores them: a double is
// written as 8 bytes, an integer as 16 bits. The order, the widths and the
// choice are the file's own, fixed by the files already written; three of them
// (cleanUpMinUses, reservedRate, randomPhonemeTrials) have no row in the
// parameter table, and the table's order is that of the dialogs. So this list
// cannot be made from the table: the table's storedInFile column says which
// rows come back from a file, and a test holds the two together.
struct StoredParameter {
    int Parameters::*integer;  // exactly one of the two is set
    double Parameters::*number;
    bool ageing;  // only in the current layout
};
inline constexpr StoredParameter storedParameters[] = {
    {nullptr, &Parameters::chanceOfDying, true},
    {nullptr, &Parameters::chanceOfNewAgent, true},
    {nullptr, &Parameters::stepSizeOld, true},
    {nullptr, &Parameters::speedOfAging, true},
    {nullptr, &Parameters::qualityLimit, false},
    {&Parameters::cleanUpMinUses, nullptr, false},
    {nullptr, &Parameters::reservedRate, false},
    {&Parameters::randomPhonemeTrials, nullptr, false},
    {nullptr, &Parameters::stepSizeYoung, false},
    {nullptr, &Parameters::articulatorNoise, false},
    {nullptr, &Parameters::formantNoise, false},
    {nullptr, &Parameters::probNewPhoneme, false},
    {nullptr, &Parameters::probCleanUp, false},
};

// One agent record as it stands in the file.
struct StoredAgent {
    bool hasAgeing = false;  // current layout: the record carries age and stepSize
    int age = 0;
    double stepSize = 0.0;
    int currentPhoneme = 0;
    int recognisedPhoneme = 0;
    double recognitionDistance = 0.0;
    int gameSuccess = 0;
    std::vector<Phoneme> phonemes;
    std::vector<FormantVector> formants;
};

// Everything a file holds, read but not yet applied, so a file that turns
// out to be bad changes nothing.
struct VowelFileContents {
    bool empty = false;                // a file of length 0: nothing to apply
    bool hasAgeingParameters = false;  // current layout
    // The stored parameters (storedParameters); the others as a default
    // Parameters has them, unused.
    Parameters parameters;
    std::vector<StoredAgent> agents;
};

// Reads a whole file description. Stops after the last agent record (later
// bytes are ignored). On failure gives false with error set: "Unexpected file
// format." for data that ends early or an agent whose phoneme and formant
// counts differ, or the system's reason for a read error.
bool readVowelFile(ByteSource& source, VowelFileContents& contents, std::string& error);
bool readVowelFile(const unsigned char* data, std::size_t size, VowelFileContents& contents,
                   std::string& error);
// Reads the file at path; error names the path when the system refuses it.
// Only a regular file is read (a FIFO, a device or a directory is refused
// without waiting for it), and only up to largestVowelFileBytes.
bool readVowelFile(const std::string& path, VowelFileContents& contents, std::string& error);

// Makes read contents sim's: stores the parameters into sim.params (an older
// file sets chanceOfDying to 0.01 and leaves the other three ageing
// parameters alone), then makes the agents: one new agent of sim per record
// in index order (two position draws each from sim's generator, stepSize the
// stepSizeYoung just read) filled from its record. Every phoneme counts as
// new.
void applyVowelFile(Simulation& sim, const VowelFileContents& contents, Array<Agent>& population);

// The bytes of the current layout. A 16-bit field above 65535 is written as
// 65535 (below 0 as 0), never wrapped. More than 65535 agents, or an agent
// with more than 65535 phonemes or formants, cannot be stored: false with
// error set, bytes untouched.
bool writeVowelFile(const Parameters& parameters, const Array<Agent>& population,
                    std::string& bytes, std::string& error);
