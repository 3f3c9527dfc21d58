#pragma once

// Process-wide counters shown by the Statistics dialog; 0 at start-up, shared
// by every document, never stored.
struct Statistics {
    int imitatedPhonemesAdded = 0;  // +1 per addImitation
    int randomPhonemesAdded = 0;    // +1 per addRandomPhoneme
    int phonemesShifted = 0;        // +1 per shiftPhoneme call
    int badPhonemesDeleted = 0;     // the counts removeBadPhonemes returns
    int phonemesMerged = 0;         // the counts mergePhonemes returns
};

extern Statistics statistics;
