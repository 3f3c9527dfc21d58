// The caches and shortcuts of the model change nothing but the speed: a long
// mixed run with them and without them gives the same games, byte for byte,
// in every output.

#include "DocumentTestSupport.h"

#include <cstdio>
#include <string>

#include "document/Nolvadoc.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

namespace {

struct Outputs {
    std::string states;
    std::string counters;
    std::string log;
    std::string dumps;
    std::string saves;
};

class ExactCaches : public DocumentTest {
protected:
    void TearDown() override
    {
        sim.cachesEnabled = true;
        DocumentTest::TearDown();
    }

    // Every field of the game state, doubles to the last bit.
    static std::string state(const CVornixDoc& doc)
    {
        char line[256];
        std::snprintf(line, sizeof line, "%d %d %d %d %a %d %d %d %d %d\n", doc.population().getCount(),
                      doc.speakerIndex, doc.hearerIndex, doc.lastResult, doc.averageSuccess,
                      doc.speakerSymbol & 0xFF, doc.hearerSymbol & 0xFF, doc.speakerPhonemeCount,
                      doc.hearerPhonemeCount, doc.agentCountChange);
        return line;
    }

    std::string counters() const
    {
        char line[128];
        std::snprintf(line, sizeof line, "%d %d %d %d %d\n", sim.statistics.imitatedPhonemesAdded,
                      sim.statistics.randomPhonemesAdded, sim.statistics.phonemesShifted, sim.statistics.badPhonemesDeleted,
                      sim.statistics.phonemesMerged);
        return line;
    }

    // Births, deaths, ageing, merges and clean-ups; agents added and removed;
    // parameters changed between batches; a save and an open in between.
    Outputs runMixedScript(const std::string& name)
    {
        sim.params = Parameters{};
        sim.random.setState(1);
        sim.statistics = Statistics{};
        sim.log.setPath(path(name + "-log.txt"));
        Outputs out;
        std::string error;
        CVornixDoc doc{sim};
        doc.OnNewDocument();
        doc.logGames = 1;
        const auto batch = [&](int games) {
            sim.params.numberOfCycles = games;
            doc.OnGamesMultiple();
            out.states += state(doc);
            out.counters += counters();
        };
        const auto dump = [&](const std::string& file) {
            EXPECT_TRUE(doc.writeAgentDump(path(file), error)) << error;
            out.dumps += readFile(path(file));
        };
        const auto save = [&](const std::string& file) {
            EXPECT_TRUE(doc.OnSaveDocument(path(file), error)) << error;
            out.saves += readFile(path(file));
        };

        sim.params.probNewPhoneme = 0.05;
        batch(3000);
        sim.params.chanceOfNewAgent = 0.03;
        sim.params.chanceOfDying = 0.01;
        sim.params.speedOfAging = 0.02;
        sim.params.stepSizeOld = 0.01;
        batch(3000);

        for (int i = 0; i < 150; ++i)
            doc.OnAgentAdd();
        for (int i : {4, 0, 100})
            doc.removeAgent(i);
        sim.params.distanceImportance = 2.5;
        sim.params.distanceThreshold = 0.3;
        batch(3000);
        save(name + "-a.vow");
        sim.params.distanceImportance = 0.0;
        sim.params.distanceThreshold = 0.0;
        batch(1000);
        dump(name + "-1.txt");

        EXPECT_TRUE(doc.OnOpenDocument(path(name + "-a.vow"), error)) << error;
        // A vowel moved from outside, onto the articulatory merge limit of
        // its neighbour: the merge check must see it.
        if (doc.population().at(0).phonemeCount() > 1) {
            doc.editAgent(0, [](Agent& first) {
                Phoneme& moved = first.phonemes.at(1);
                moved.position = first.phonemes.at(0).position + 0.17;
                moved.height = first.phonemes.at(0).height;
                moved.rounding = first.phonemes.at(0).rounding;
                first.formants.at(1) = synthesise(moved);
            });
        }
        sim.params.lambda = 0.5;
        sim.params.formantNoise = 0.3;
        sim.params.articulatorNoise = 0.1;
        sim.params.probCleanUp = 0.5;
        sim.params.qualityLimit = 0.8;
        batch(2000);

        // Two agents on one spot: an infinite weight at threshold 0.
        doc.moveAgent(1, doc.population().at(0).posX, doc.population().at(0).posY);
        sim.params.distanceImportance = 10.0;
        doc.OnContinuous();
        for (int i = 0; i < 300; ++i)
            doc.continuousStep();
        out.states += state(doc);

        sim.params.chanceOfDying = 0.2;
        batch(200);
        sim.params.chanceOfDying = 0.0;
        sim.params.chanceOfNewAgent = 1.0;
        batch(300);
        save(name + "-b.vow");
        dump(name + "-2.txt");
        sim.log.close();
        out.log = readFile(path(name + "-log.txt"));
        return out;
    }
};

TEST_F(ExactCaches, EveryOutputIsTheSameWithoutThem)
{
    const Outputs cached = runMixedScript("cached");
    // The run must have met what the caches have to follow.
    EXPECT_GT(sim.statistics.phonemesMerged, 0);
    EXPECT_GT(sim.statistics.badPhonemesDeleted, 0);
    EXPECT_GT(sim.statistics.imitatedPhonemesAdded, 0);
    EXPECT_GT(sim.statistics.randomPhonemesAdded, 0);

    sim.cachesEnabled = false;
    const Outputs plain = runMixedScript("plain");
    EXPECT_EQ(cached.states, plain.states);
    EXPECT_EQ(cached.counters, plain.counters);
    EXPECT_EQ(cached.log, plain.log);
    EXPECT_EQ(cached.dumps, plain.dumps);
    EXPECT_EQ(cached.saves, plain.saves);
    EXPECT_FALSE(cached.log.empty());
}

}  // namespace
