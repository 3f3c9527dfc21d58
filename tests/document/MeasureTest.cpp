// Measuring the vowel system of real populations: agreement with what the
// agents hold, independence of agent order, and no effect on the simulation.

#include "DocumentTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "document/VowelFile.h"
#include "model/VowelSymbol.h"

namespace {

class Measure : public DocumentTest {
protected:
    void play(CVornixDoc& doc, int games)
    {
        sim.params.numberOfCycles = games;
        doc.OnGamesMultiple();
    }

    static std::string fileBytes(const CVornixDoc& doc)
    {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writeVowelFile(doc.simulation().params, doc.population().agents(), bytes, error)) << error;
        return bytes;
    }
};

TEST_F(Measure, SystemSizeAgreesWithTheRepertoiresOfRealRuns)
{
    // After 20 000 games a population agrees on a vowel system whose size
    // shrinks as the noise grows; the shared categories should number about
    // as many as the vowels an agent has.
    struct Case {
        double formantNoise;
        int lowest;
        int highest;
    };
    const Case cases[] = {{0.05, 13, 18}, {0.1, 6, 9}, {0.15, 3, 6}, {0.2, 2, 4}};
    for (const Case& c : cases) {
        sim.random.setState(1);
        CVornixDoc doc{sim};
        doc.OnNewDocument();
        sim.params.formantNoise = c.formantNoise;
        play(doc, 20000);
        const VowelSystemMeasurement m = doc.measure();
        SCOPED_TRACE("formant noise " + std::to_string(c.formantNoise));
        EXPECT_EQ(m.games, 20000);
        EXPECT_EQ(m.agents, 20);
        EXPECT_GE(m.systemSize, c.lowest);
        EXPECT_LE(m.systemSize, c.highest);
        EXPECT_LE(std::abs(m.systemSize - m.vowelsMean), 2.0) << "system " << m.systemSize << ", vowels per agent "
                                                               << m.vowelsMean;
    }
}

TEST_F(Measure, DoesNotDependOnTheOrderOfTheAgents)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    sim.params.formantNoise = 0.08;
    play(doc, 6000);
    const VowelSystemMeasurement m = doc.measure();

    // The same agents in reverse order, and rotated.
    const int n = doc.population().getCount();
    Array<Agent> reversed;
    Array<Agent> rotated;
    for (int k = 0; k < n; ++k) {
        reversed.append(doc.population().at(n - 1 - k));
        rotated.append(doc.population().at((k + 7) % n));
    }
    for (const Array<Agent>* other : {&reversed, &rotated}) {
        const VowelSystemMeasurement o = measureVowelSystem(*other, sim.params);
        ASSERT_EQ(o.categories.size(), m.categories.size());
        EXPECT_EQ(o.systemSize, m.systemSize);
        for (std::size_t k = 0; k < m.categories.size(); ++k) {
            const VowelCategory& a = m.categories[k];
            const VowelCategory& b = o.categories[k];
            EXPECT_EQ(std::make_tuple(a.f1Bark, a.f2PrimeBark, a.position, a.height, a.rounding, a.agents, a.vowels,
                                      a.symbol, a.successRatio),
                      std::make_tuple(b.f1Bark, b.f2PrimeBark, b.position, b.height, b.rounding, b.agents, b.vowels,
                                      b.symbol, b.successRatio))
                << "category " << k;
        }
    }
}

TEST_F(Measure, DrawsNothingAndChangesNothing)
{
    // Two identical runs, one measured after every batch: every byte of the
    // population and every later draw stay the same.
    CVornixDoc plain{sim};
    plain.OnNewDocument();
    play(plain, 3000);
    play(plain, 3000);
    const std::string plainBytes = fileBytes(plain);
    const std::uint32_t plainState = sim.random.state();

    sim.random.setState(1);
    sim.params = Parameters{};
    CVornixDoc measured{sim};
    measured.OnNewDocument();
    play(measured, 3000);
    const std::uint64_t draws = sim.random.drawCount();
    const VowelSystemMeasurement first = measured.measure();
    MeasureOptions tight;
    tight.cut = 0.3;
    tight.maxExactVowels = 10;  // the sampled path too
    const VowelSystemMeasurement second = measured.measure(tight);
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_TRUE(second.sampled);
    EXPECT_EQ(first.games, 3000);
    play(measured, 3000);
    EXPECT_EQ(measured.measure().games, 6000);

    EXPECT_EQ(fileBytes(measured), plainBytes);
    EXPECT_EQ(sim.random.state(), plainState);
}

TEST_F(Measure, GamesCountFromTheNewOrOpenedDocument)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    play(doc, 50);
    doc.soundOn = 0;
    doc.OnGamesSingle();
    EXPECT_EQ(doc.measure().games, 51);
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("pop.nolva"), error)) << error;
    ASSERT_TRUE(doc.OnOpenDocument(path("pop.nolva"), error)) << error;
    EXPECT_EQ(doc.measure().games, 0);
    doc.OnNewDocument();
    EXPECT_EQ(doc.gamesPlayed, 0);
}

// The text's vowel system is the categories that reach the share, one at
// exactly the share included, as the system size counts them.
TEST(MeasureText, NamesTheCategoriesThatReachTheShare)
{
    VowelSystemMeasurement m;
    m.agents = m.agentsMeasured = 4;
    m.share = 0.5;
    m.systemSize = 2;
    for (const auto& [symbol, share] : {std::pair{'\x69', 1.0}, {'\x75', 0.5}, {'\x8C', 0.25}}) {
        VowelCategory c;
        c.symbol = symbol;
        c.share = share;
        m.categories.push_back(c);
    }
    const std::string text = measurementText(m);
    const std::string expected =
        "vowel system      " + vowelSymbolUtf8('\x69') + " " + vowelSymbolUtf8('\x75') + "\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(MeasureText, UndefinedValuesAreADashAndInfiniteOnesAWord)
{
    // No agents to average over, and the infinite cut of formant noise 1.
    VowelSystemMeasurement m;
    m.averageSuccess = 2.0 / 3.0;
    m.vowelsMean = NAN;
    m.cut = INFINITY;
    const std::string text = measurementText(m);
    for (const char* line : {"average success   0.667\n", "vowels per agent  -\n", "(cut infinite Bark; "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

}  // namespace
