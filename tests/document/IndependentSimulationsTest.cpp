// Two simulations in one process are as independent as two processes: run
// side by side in two threads, each gives byte for byte what it gives alone.

#include "DocumentTestSupport.h"

#include <barrier>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "document/Nolvadoc.h"
#include "sound/WavFile.h"

namespace {

struct Outputs {
    std::string states;
    std::string log;
    std::string dump;
    std::string saves;
    std::string wav;
    std::string generator;

    bool operator==(const Outputs&) const = default;
};

class IndependentSimulations : public TempDirTest {
protected:
    // A mixed run in sim: births, deaths and ageing, agents added, removed
    // and moved, parameters changed, a save and an open, the game log, a dump,
    // a WAV (pulse countdown and jitter draws) and single games with their
    // sound. halfway is called in the middle of it.
    Outputs run(Simulation& sim, const std::string& name, std::uint32_t seed, double formantNoise,
                const std::function<void()>& halfway)
    {
        Outputs out;
        std::string error;
        sim.random.setState(seed);
        sim.log.setPath(path(name + "-log.txt"));
        CVornixDoc doc(sim);
        doc.OnNewDocument();
        doc.logGames = 1;
        const auto state = [&] {
            char line[256];
            std::snprintf(line, sizeof line, "%d %d %d %d %a %d %d %lld\n", doc.population().getCount(),
                          doc.speakerIndex, doc.hearerIndex, doc.lastResult, doc.averageSuccess,
                          doc.speakerPhonemeCount, doc.hearerPhonemeCount, doc.gamesPlayed);
            out.states += line;
        };
        const auto batch = [&](int games) {
            sim.params.numberOfCycles = games;
            doc.OnGamesMultiple();
            state();
        };

        sim.params.formantNoise = formantNoise;
        sim.params.chanceOfNewAgent = 0.02;
        sim.params.chanceOfDying = 0.01;
        sim.params.speedOfAging = 0.02;
        sim.params.probNewPhoneme = 0.05;
        batch(2500);
        for (int i = 0; i < 10; ++i)
            doc.OnAgentAdd();
        doc.removeAgent(3);
        doc.moveAgent(0, 9.0, 1.0);
        sim.params.distanceImportance = 2.0;
        batch(1500);
        EXPECT_TRUE(doc.OnSaveDocument(path(name + "-a.nolva"), error)) << error;
        out.saves += readFile(path(name + "-a.nolva"));

        halfway();

        EXPECT_TRUE(doc.OnOpenDocument(path(name + "-a.nolva"), error)) << error;
        doc.logGames = 1;
        EXPECT_TRUE(writeVowelWav(sim, path(name + ".wav"), 0.2, 0.8, 0.4, error)) << error;
        out.wav = readFile(path(name + ".wav"));
        for (int i = 0; i < 20; ++i)
            doc.OnGamesSingle();
        state();
        batch(2000);
        EXPECT_TRUE(doc.writeAgentDump(path(name + "-dump.txt"), error)) << error;
        out.dump = readFile(path(name + "-dump.txt"));
        EXPECT_TRUE(doc.OnSaveDocument(path(name + "-b.nolva"), error)) << error;
        out.saves += readFile(path(name + "-b.nolva"));
        sim.log.close();
        out.log = readFile(path(name + "-log.txt"));

        char line[160];
        std::snprintf(line, sizeof line, "%u %llu %d %d %d %d %d %d\n", sim.random.state(),
                      static_cast<unsigned long long>(sim.random.drawCount()), sim.pulseCountdown,
                      sim.statistics.imitatedPhonemesAdded, sim.statistics.randomPhonemesAdded,
                      sim.statistics.phonemesShifted, sim.statistics.badPhonemesDeleted,
                      sim.statistics.phonemesMerged);
        out.generator = line;
        return out;
    }
};

TEST_F(IndependentSimulations, TwoThreadsGiveWhatEachGivesAlone)
{
    Outputs aloneA;
    Outputs aloneB;
    {
        Simulation first;
        aloneA = run(first, "alone-a", 1, 0.1, [] {});
        Simulation second;
        aloneB = run(second, "alone-b", 7, 0.2, [] {});
    }
    ASSERT_FALSE(aloneA.log.empty());
    ASSERT_NE(aloneA.saves, aloneB.saves);

    // Both threads must reach the middle of their runs before either goes
    // on: they run at the same time, whatever the scheduler does.
    std::barrier middle(2);
    const auto meet = [&middle] { middle.arrive_and_wait(); };
    Outputs threadA;
    Outputs threadB;
    Simulation simA;
    Simulation simB;
    std::thread a([&] { threadA = run(simA, "thread-a", 1, 0.1, meet); });
    std::thread b([&] { threadB = run(simB, "thread-b", 7, 0.2, meet); });
    a.join();
    b.join();

    EXPECT_EQ(threadA.states, aloneA.states);
    EXPECT_EQ(threadA.log, aloneA.log);
    EXPECT_EQ(threadA.dump, aloneA.dump);
    EXPECT_EQ(threadA.saves, aloneA.saves);
    EXPECT_EQ(threadA.wav, aloneA.wav);
    EXPECT_EQ(threadA.generator, aloneA.generator);
    EXPECT_TRUE(threadB == aloneB);
}

}  // namespace
