#pragma once

// The fixture of the runner's tests: the built nolva-sim run as a separate
// process in a scratch directory of its own, and an in-process twin of its
// simulation to compare with.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/FieldParser.h"
#include "document/Nolvadoc.h"
#include "model/Simulation.h"

#include "CliTestSupport.h"

// In a namespace of its own: the runner itself is a class Runner too.
namespace runnertest {

class Runner : public ScratchDirectoryTest {
protected:
    // The in-process twin of the runner's own simulation.
    Simulation sim;

    void TearDown() override
    {
        sim.log.close();
        ScratchDirectoryTest::TearDown();
    }

    // Starts a document in this process as the runner starts its own: a
    // fresh simulation (start-up parameters, the generator's start state,
    // counters at 0) and a new document, with a game log of its own.
    void startLikeTheRunner(CVornixDoc& doc)
    {
        sim.log.setPath(path("in-process-log"));
        doc.OnNewDocument();
    }

    // Runs nolva-sim with these arguments (each one quoted), the game log in
    // the test's own directory unless the arguments name one.
    Result run(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::string command = std::string("TMPDIR=") + quote(dir) + " " + quote(NOLVA_SIM);
        for (const auto& a : args)
            command += " " + quote(a);
        if (input.empty())
            return shell(command);
        writeFile(path("in"), input);
        return shell(command, path("in"));
    }

    // The same state line, made by the document in this process.
    static std::string stateLine(const CVornixDoc& d)
    {
        char symbols[64];
        std::snprintf(symbols, sizeof symbols, "speakerSymbol=0x%02X\thearerSymbol=0x%02X",
                      static_cast<unsigned char>(d.speakerSymbol), static_cast<unsigned char>(d.hearerSymbol));
        return "agents=" + std::to_string(d.population().getCount()) + "\tspeaker=" +
               std::to_string(d.speakerIndex) + "\thearer=" + std::to_string(d.hearerIndex) +
               "\tresult=" + std::to_string(d.lastResult) + "\taverage=" + formatGeneral(d.averageSuccess, 17) +
               "\t" + symbols + "\tspeakerPhonemes=" + std::to_string(d.speakerPhonemeCount) +
               "\thearerPhonemes=" + std::to_string(d.hearerPhonemeCount) +
               "\tchange=" + std::to_string(d.agentCountChange) + "\n";
    }
};

}  // namespace runnertest
