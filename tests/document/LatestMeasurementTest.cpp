// The one measurement a document's views show: made again only when the
// population changed and its time share allows, and without effect on play.

#include "DocumentTestSupport.h"

#include <chrono>
#include <functional>
#include <string>

#include "document/LatestMeasurement.h"
#include "document/Nolvadoc.h"
#include "document/VowelFile.h"

namespace {

using Clock = LatestMeasurement::Clock;
using std::chrono::hours;
using std::chrono::milliseconds;

class Latest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc.OnNewDocument();
        sim.params.numberOfCycles = 500;
        doc.OnGamesMultiple();
    }

    CVornixDoc doc{sim};
};

TEST_F(Latest, MeasuresAgainOnlyWhenChangedAndDue)
{
    // A share of 1 with a long shortest interval: only the interval decides.
    LatestMeasurement latest(1.0, milliseconds(100));
    const Clock::time_point start = Clock::now() + hours(1);
    EXPECT_TRUE(latest.outOfDate(doc));
    EXPECT_EQ(latest.get(doc, start).games, 500);
    EXPECT_EQ(latest.count(), 1);
    // Nothing changed: nothing measured, however late.
    latest.get(doc, start + hours(1));
    EXPECT_EQ(latest.count(), 1);

    doc.OnGamesSingle();
    EXPECT_TRUE(latest.outOfDate(doc));
    // Changed, not yet due: the last measurement stays.
    EXPECT_EQ(latest.get(doc, start + milliseconds(50)).games, 500);
    EXPECT_EQ(latest.untilDue(start + milliseconds(50)), milliseconds(50));
    EXPECT_EQ(latest.count(), 1);
    // Due: measured again.
    EXPECT_EQ(latest.get(doc, start + milliseconds(100)).games, 501);
    EXPECT_EQ(latest.count(), 2);
    EXPECT_FALSE(latest.outOfDate(doc));
    // A fresh one is made whatever the time.
    doc.OnGamesSingle();
    EXPECT_EQ(latest.fresh(doc).games, 502);
}

TEST_F(Latest, SeesEveryChangeTheMeasurementReads)
{
    const struct {
        const char* change;
        std::function<void(CVornixDoc&)> apply;
    } cases[] = {
        {"a game", [](CVornixDoc& d) { d.OnGamesSingle(); }},
        {"an agent added", [](CVornixDoc& d) { d.OnAgentAdd(); }},
        {"an agent removed", [](CVornixDoc& d) { d.removeAgent(3); }},
        {"a vowel moved", [](CVornixDoc& d) {
             d.editAgent(2, [](Agent& a) { a.phonemes.at(0).height += 0.01; });
         }},
        {"a formant changed", [](CVornixDoc& d) { d.editAgent(2, [](Agent& a) { a.formants.at(0).F2 += 1.0; }); }},
        {"a vowel's success", [](CVornixDoc& d) { d.editAgent(2, [](Agent& a) { ++a.phonemes.at(0).successCount; }); }},
        {"lambda", [](CVornixDoc& d) { d.simulation().params.lambda += 0.1; }},
        {"the formant noise", [](CVornixDoc& d) { d.simulation().params.formantNoise += 0.01; }},
    };
    for (const auto& c : cases) {
        LatestMeasurement latest;
        latest.fresh(doc);
        ASSERT_FALSE(latest.outOfDate(doc)) << c.change;
        c.apply(doc);
        EXPECT_TRUE(latest.outOfDate(doc)) << c.change;
    }
    // Drawing clears the new and used flags: not a change.
    LatestMeasurement latest;
    latest.fresh(doc);
    doc.showAgent(1, [](Agent& a) { a.phonemes.at(0).newFlag = 0; a.phonemes.at(0).usedFlag = 0; });
    EXPECT_FALSE(latest.outOfDate(doc));
}

TEST_F(Latest, TakesAtMostItsShareOfTheTime)
{
    LatestMeasurement latest(0.5, milliseconds(0));
    const Clock::time_point start = Clock::now() + hours(1);
    latest.get(doc, start);
    doc.OnGamesSingle();
    // The next may come once twice the measuring time has passed.
    const Clock::duration wait = latest.untilDue(start);
    EXPECT_GT(wait, Clock::duration::zero());
    EXPECT_EQ(latest.get(doc, start + wait / 2).games, 500);
    EXPECT_EQ(latest.get(doc, start + wait).games, 501);
}

TEST_F(Latest, MeasuringChangesNoGame)
{
    const auto fileBytes = [](const CVornixDoc& d) {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writeVowelFile(d.simulation().params, d.population().agents(), bytes, error)) << error;
        return bytes;
    };
    Simulation other;
    other.log.setPath(path("OtherLog.txt"));
    CVornixDoc plain{other};
    plain.OnNewDocument();
    other.params.numberOfCycles = 500;
    plain.OnGamesMultiple();
    LatestMeasurement latest(1.0, milliseconds(0));
    for (int game = 0; game < 300; ++game) {
        doc.OnGamesSingle();
        latest.get(doc, Clock::now() + hours(1 + game));
        plain.OnGamesSingle();
    }
    EXPECT_EQ(latest.count(), 300);
    EXPECT_EQ(fileBytes(doc), fileBytes(plain));
    EXPECT_EQ(doc.averageSuccess, plain.averageSuccess);
    other.log.close();
}

} // namespace
