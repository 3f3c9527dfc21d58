#pragma once

#include <string>

#include "model/Parameters.h"
#include "model/Phoneme.h"

// What the program itself can hold in the fields a checkpoint stores: a
// file that gives a field another value was not written by it (or was
// damaged in a way its checksum could not see), and is refused before any of
// it is used. What a vowel-system file may bring in is possible: a file
// that holds a NaN or a vowel outside the cube opens and saves back as it
// was, so those fields are not bounded here.
class PlausibleValues {
public:
    // The parameters: those a dialog edits and no file stores within the
    // dialog's range, the integers no dialog edits within what a 16-bit field
    // of a file holds; the rest come from files as they stand.
    void parameters(const Parameters& set);
    // A vowel: counts of 0 or more, its notices 0 or 1.
    void phoneme(const Phoneme& p);

    // The next checks are of agent index (and then of its vowel index);
    // -1 for neither.
    void atAgent(int index) { agent = index, vowel = -1; }
    void atVowel(int index) { vowel = index; }

    // One field, by name.
    void integer(const char* name, long long value, long long lowest, long long highest);
    void number(const char* name, double value, double lowest, double highest);
    void flag(const char* name, int value) { integer(name, value, 0, 1); }

    bool ok() const { return problem.empty(); }
    // What the first field found wrong is and should be.
    const std::string& firstProblem() const { return problem; }

private:
    void found(const char* name, const std::string& value, const std::string& expected);

    int agent = -1;
    int vowel = -1;
    std::string problem;
};
