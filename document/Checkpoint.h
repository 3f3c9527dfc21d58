#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/GameState.h"
#include "model/Agent.h"
#include "model/Array.h"
#include "model/Parameters.h"
#include "model/Statistics.h"
#include "sound/VowelPlayer.h"

// A checkpoint: everything a run needs to go on exactly as if it had never
// stopped, unlike the vowel-system file (document/VowelFile), which keeps
// thirteen parameters and the agents' repertoires and makes the rest anew.
//
// Layout, little-endian, packed (f64 IEEE 754 doubles, iN/uN integers of N
// bits, i8 a byte):
//   magic         8 bytes "NOLVACKP"
//   version       u32 = 3
//   madeBy        u32 length (at most largestMadeByBytes), then as many bytes
//   parameters    every member of Parameters in its declared order: f64 for
//                 a double, i32 for an int (18 values)
//   generator     u32 state, u64 draws made
//   pulse         i32 pulse countdown of the sound
//   statistics    5 x i32 (imitated, random, shifted, deleted, merged)
//   game state    i32 logGames, soundOn, continuousPlay, agentCountChange,
//                 hearerPhonemeCount, speakerPhonemeCount; f64 averageSuccess;
//                 i8 speakerSymbol, hearerSymbol; i32 hearerIndex,
//                 speakerIndex, lastResult; i64 gamesPlayed
//   player        the single-game player's five resonators: 6 x f64 each
//                 (a, b, c, out, prev1, prev2)
//   agents        u32 count, then per agent: i32 currentPhoneme,
//                 recognisedPhoneme; f64 recognitionDistance; i32 gameSuccess,
//                 age; f64 stepSize; i32 phonemeAdded; the added phoneme;
//                 f64 posY, posX; u32 phoneme count, the phonemes, then as
//                 many formant vectors (4 x f64: F1..F4)
//   a phoneme     i8 origin; f64 position, height, rounding; i32 useCount,
//                 successCount, usedFlag, newFlag
//   success       i64 games (-1: unknown) and i64 successful games of the
//                 success window, i8 whether a row was written at its end
//                 (SuccessWindow)
//   checksum      u64 checkpointChecksum of every byte before it
// Nothing follows the checksum. What the model only remembers to go faster
// (percepts, the partner choice's sums) is not stored: it is made again, bit
// for bit the same.
//
// Versions 1 and 2, which the earlier releases wrote, are read too: version 2
// has no success window (it reads as unknown), and version 1 has neither
// madeBy nor the checksum, nothing following its last agent.

inline constexpr char checkpointMagic[8] = {'N', 'O', 'L', 'V', 'A', 'C', 'K', 'P'};
inline constexpr std::uint32_t checkpointVersion = 3;

// The most bytes madeBy holds; a longer text is stored cut to its first
// largestMadeByBytes, and a file that claims more is refused.
inline constexpr std::size_t largestMadeByBytes = 256;

// What a checkpoint says when its checksum does not match its bytes.
inline constexpr const char* damagedCheckpointMessage = "damaged: its checksum does not match";

// The checksum a checkpoint ends with: CRC-64 with the ECMA-182 polynomial,
// reflected, all bits set at the start and flipped at the end (as xz
// computes it; "123456789" gives 0x995DC9BBDF1939FA).
std::uint64_t checkpointChecksum(const unsigned char* data, std::size_t size);

// The conventional file name extension of a checkpoint.
inline constexpr const char* checkpointExtension = ".nolvack";

// The largest checkpoint that is opened (a checkpoint holds more per vowel
// than the vowel-system file, so it gets more room).
inline constexpr std::size_t largestCheckpointBytes = std::size_t(256) << 20;

// The most games a document counts: beyond it the count stays. Games are
// also given as doubles (the traces, Python), which hold every count up to
// here exactly.
inline constexpr long long largestGamesPlayed = 1LL << 53;

struct CheckpointContents {
    // Who wrote the checkpoint (the runner records the step that kept it);
    // empty when nobody said.
    std::string madeBy;
    Parameters params;
    std::uint32_t randomState = 1;
    std::uint64_t drawCount = 0;
    int pulseCountdown = 0;
    Statistics statistics;
    GameState game;
    Resonator resonators[5];
    Array<Agent> agents;
    SuccessWindow success;
};

// True when the bytes begin with the checkpoint's magic.
bool isCheckpoint(const unsigned char* data, std::size_t size);
// True when the file at path is a regular file that begins with it; false
// for anything else (the caller then reads it as a vowel-system file and
// reports what is wrong with it).
bool isCheckpointFile(const std::string& path);

std::string writeCheckpoint(const CheckpointContents& contents);

// Reads a whole checkpoint of version 1 or 2; nothing but the contents
// changes. False with error set for another version, a checksum that does
// not match ("damaged: ..."), data that ends early or goes on after the
// last agent, or counts that cannot be ("Unexpected file format."), and for
// a field the program cannot have written ("impossible value: FIELD is
// VALUE (RANGE)", document/PlausibleValues): a parameter no file stores
// outside its dialog's range, a switch or notice other than 0 or 1, a
// negative count, a success outside 0..1, games outside 0 to
// largestGamesPlayed, a place outside the agent space, a speaker or hearer
// below -1 (or one -1 and the other not). The speaker and hearer may lie
// past the agents: the population may have lost them since the game.
bool readCheckpoint(const unsigned char* data, std::size_t size, CheckpointContents& contents, std::string& error);
// The file at path (a regular file of at most largestCheckpointBytes).
bool readCheckpointFile(const std::string& path, CheckpointContents& contents, std::string& error);
