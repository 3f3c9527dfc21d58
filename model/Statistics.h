#pragma once

// The counters shown by the Statistics dialog; 0 when a simulation is made,
// shared by every document of that simulation, never stored.
struct Statistics {
    int imitatedPhonemesAdded = 0;  // +1 per addImitation
    int randomPhonemesAdded = 0;    // +1 per addRandomPhoneme
    int phonemesShifted = 0;        // +1 per shiftPhoneme call
    int badPhonemesDeleted = 0;     // the counts removeBadPhonemes returns
    int phonemesMerged = 0;         // the counts mergePhonemes returns
};
