// The document commands behind the dialogs: what OK and Cancel change, which
// mark the document modified, which refresh its views.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DocCommands.h"
#include "app/agdeldlg.h"
#include "app/StatDlg.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "model/Statistics.h"
#include "tests/support/KeepAgents.h"

namespace {

// Runs the functions of DocCommands on a new document of 20 agents and checks three effects apart:
// the data changed, the modified flag, and the number of view refreshes. A test queues an answer
// in script, calls the command, and then looks at the document or at the shared Simulation, where
// the parameters and statistics live. The answer must be queued before the call, because the
// command opens its dialog and finishes within it.
class DocCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState(sim);
        ASSERT_TRUE(doc.OnNewDocument());
        refreshes = 0;
        // Registered after the document has been set up, so the counter holds only refreshes
        // caused by the test itself.
        doc.addViewListener([this] { ++refreshes; });
    }

    Simulation sim;
    // Built from sim, which therefore has to be declared before it and is destroyed after it.
    CVornixDoc doc{sim};
    int refreshes = 0;
    ModalScript script;
};

}  // namespace

TEST_F(DocCommandsTest, AddAppendsAnAgentAndMarksModifiedWithoutRefreshing)
{
    DocCommands::OnAgentAdd(doc);
    EXPECT_EQ(doc.population().getCount(), 21);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 0);
}

// The dialog opens on the agent count, 20, which is one past the last index, 19. It lies within
// the dialog's range of 0 to 5000, so OK is accepted, but no agent has that index and nothing is
// removed, marked or refreshed.
TEST_F(DocCommandsTest, RemoveOpensOnTheAgentCountAndOkAtOnceChangesNothing)
{
    int shownIndex = -1;
    script.then([&](QDialog& d) {
        shownIndex = dynamic_cast<CAgDelDlg&>(d).agentIndex;
        // Reads the preset index first and then hands the same dialog on to the ready-made answer.
        return ModalScript::pressOk()(d);
    });
    DocCommands::OnAgentRemove(doc, nullptr);
    EXPECT_EQ(shownIndex, 20);
    EXPECT_EQ(doc.population().getCount(), 20);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(DocCommandsTest, RemoveWithOneAgentOnlyIndexZeroRemovesIt)
{
    keepFirstAgents(doc, 1);
    script.then(ModalScript::pressOk());  // shows 1: removes nothing
    DocCommands::OnAgentRemove(doc, nullptr);
    EXPECT_EQ(doc.population().getCount(), 1);

    // With one agent the preset is 1, again one past the end, so the 0 has to be typed to remove
    // the last agent.
    script.then(ModalScript::fill({{1000, "0"}}));
    DocCommands::OnAgentRemove(doc, nullptr);
    EXPECT_EQ(doc.population().getCount(), 0);
}

TEST_F(DocCommandsTest, RemoveTheChosenAgent)
{
    // Removing agent 5 moves the later ones down by one, so the agent now at 6 must be found at 5
    // afterwards.
    const double x = doc.population().at(6).posX;
    script.then(ModalScript::fill({{1000, "5"}}));
    DocCommands::OnAgentRemove(doc, nullptr);
    EXPECT_EQ(doc.population().getCount(), 19);
    EXPECT_EQ(doc.population().at(5).posX, x);
}

// Cancel refreshes the views once, whereas OK on an index without an agent refreshes nothing. The
// two paths differ, and the tests hold both as they are.
TEST_F(DocCommandsTest, RemoveCancelledChangesNothingButRefreshesTheViews)
{
    script.then(ModalScript::cancel());
    DocCommands::OnAgentRemove(doc, nullptr);
    EXPECT_EQ(doc.population().getCount(), 20);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(DocCommandsTest, RemoveWithARefusedIndexKeepsAskingUntilCancel)
{
    // The dialog refuses 5001 and shows its message, which the script dismisses. fill() presses OK
    // only once, so the command then gets a result that counts as Cancel.
    script.then(ModalScript::fill({{1000, "5001"}}));
    DocCommands::OnAgentRemove(doc, nullptr);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], QStringLiteral("Please enter an integer between 0 and 5000."));
    EXPECT_EQ(doc.population().getCount(), 20);
    EXPECT_FALSE(doc.IsModified());
}

namespace {

// A parameter command, the texts typed in its dialog, and what OK must give.
struct ParameterCase {
    const char* name;
    void (*command)(CVornixDoc&, QWidget*);
    std::vector<std::pair<int, const char*>> typed;
    std::function<bool(const Parameters&)> changed;  // the parameters after OK
    bool marksModified;
};

// Built once, on the first call. The fractions are sums of powers of two, such as 0.875, so
// comparing them with == is exact, and the values within a case all differ, so two swapped fields
// would be noticed.
const std::vector<ParameterCase>& parameterCases()
{
    static const std::vector<ParameterCase> cases = {
        {"agent",
         DocCommands::OnParametersAgent,
         {{1003, "0.5"}, {1015, "0.25"}, {1012, "0.125"}, {1013, "0.0625"}, {1016, "0.75"},
          {1031, "0.875"}},
         [](const Parameters& params) {
             return params.stepSizeYoung == 0.5 && params.stepSizeOld == 0.25 &&
                    params.chanceOfDying == 0.125 && params.chanceOfNewAgent == 0.0625 &&
                    params.speedOfAging == 0.75 && params.lambda == 0.875;
         },
         true},
        {"simulation",
         DocCommands::OnParametersSimulation,
         {{1004, "250"}, {1005, "0.5"}, {1006, "0.25"}, {1011, "0.125"}},
         [](const Parameters& params) {
             return params.numberOfCycles == 250 && params.qualityLimit == 0.5 &&
                    params.probNewPhoneme == 0.25 && params.probCleanUp == 0.125;
         },
         true},
        {"synthesiser",
         DocCommands::OnParametersSynthesise,
         {{1001, "0.5"}, {1002, "0.25"}},
         [](const Parameters& params) { return params.articulatorNoise == 0.5 && params.formantNoise == 0.25; },
         true},
        {"distance",
         DocCommands::OnParametersDistance,
         {{1000, "10"}, {1001, "2.5"}},
         [](const Parameters& params) { return params.distanceImportance == 10.0 && params.distanceThreshold == 2.5; },
         false},
    };
    return cases;
}

}  // namespace

TEST_F(DocCommandsTest, ParameterDialogsShowTheCurrentValues)
{
    sim.params.lambda = 0.3;
    sim.params.numberOfCycles = 123;
    sim.params.formantNoise = 0.1;
    sim.params.distanceThreshold = 0.5;
    std::vector<QString> seen;
    auto look = [&](int id) {
        // id is captured by value because it is a parameter of look() and is gone by the time the
        // dialog opens; seen outlives the call and is held by reference.
        return [&seen, id](QDialog& d) {
            auto& f = dynamic_cast<CFieldDialog&>(d);
            f.show();
            seen.push_back(f.field(id)->text());
            return int(QDialog::Rejected);
        };
    };
    script.then(look(1031));
    DocCommands::OnParametersAgent(doc, nullptr);
    script.then(look(1004));
    DocCommands::OnParametersSimulation(doc, nullptr);
    script.then(look(1002));
    DocCommands::OnParametersSynthesise(doc, nullptr);
    // Field 1001 is the distance threshold here, though the same number is the articulator noise
    // in the synthesiser dialog.
    script.then(look(1001));
    DocCommands::OnParametersDistance(doc, nullptr);
    EXPECT_EQ(seen, (std::vector<QString>{"0.3", "123", "0.1", "0.5"}));
}

// Each case starts from default parameters and a cleared flag, so nothing is carried over from the
// case before. The distance command is the one that must leave the document unmodified, and none
// of the four refreshes the views.
TEST_F(DocCommandsTest, ParameterDialogsOkCopiesEverythingBackAndMarksAsTabled)
{
    for (const ParameterCase& c : parameterCases()) {
        SCOPED_TRACE(c.name);
        resetProgramState(sim);
        doc.SetModifiedFlag(false);
        refreshes = 0;
        std::vector<std::pair<int, QString>> typed;
        for (const auto& [id, text] : c.typed)
            typed.push_back({id, QString::fromUtf8(text)});
        script.then(ModalScript::fill(typed));
        c.command(doc, nullptr);
        EXPECT_TRUE(c.changed(sim.params));
        EXPECT_EQ(doc.IsModified(), c.marksModified);
        EXPECT_EQ(refreshes, 0);
    }
}

TEST_F(DocCommandsTest, ParameterDialogsCancelChangesNothing)
{
    for (const ParameterCase& c : parameterCases()) {
        SCOPED_TRACE(c.name);
        resetProgramState(sim);
        doc.SetModifiedFlag(false);
        const Parameters before = sim.params;
        // Types the same valid texts as the OK test but rejects, so the only difference between
        // the two tests is the button.
        script.then([&c](QDialog& d) {
            auto& f = dynamic_cast<CFieldDialog&>(d);
            f.show();
            for (const auto& [id, text] : c.typed)
                f.field(id)->setText(QString::fromUtf8(text));
            f.reject();
            return f.result();
        });
        c.command(doc, nullptr);
        EXPECT_TRUE(sameParameters(before, sim.params));
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(DocCommandsTest, ParameterDialogRefusedThenCancelledChangesNothing)
{
    const Parameters before = sim.params;
    // 1003 is valid and read first, 1031 fails last; the 0.5 must still not reach the simulation.
    script.then(ModalScript::fill({{1003, "0.5"}, {1031, "7"}}));
    DocCommands::OnParametersAgent(doc, nullptr);
    EXPECT_EQ(script.messages(),
              (std::vector<QString>{"Please enter a number between 0 and 1."}));
    EXPECT_TRUE(sameParameters(before, sim.params));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocCommandsTest, StatisticsShowsTheLiveCountersAndOkOrCancelChangeNothing)
{
    sim.statistics = Statistics{};
    sim.statistics.imitatedPhonemesAdded = 4;
    sim.statistics.randomPhonemesAdded = 5;
    sim.statistics.phonemesShifted = 6;
    sim.statistics.badPhonemesDeleted = 7;
    sim.statistics.phonemesMerged = 8;
    for (bool ok : {true, false}) {
        std::vector<QString> shown;
        script.then([&](QDialog& d) {
            auto& s = dynamic_cast<CStatDlg&>(d);
            s.show();
            for (int id : {1018, 1022, 1021, 1019, 1020})
                shown.push_back(s.field(id)->text());
            // setText() gets past the read-only state, so this shows that even OK never writes the
            // fields back to the counters.
            s.field(1018)->setText(QStringLiteral("99"));
            if (ok)
                s.accept();
            else
                s.reject();
            return s.result();
        });
        DocCommands::OnParametersStatistics(doc, nullptr);
        EXPECT_EQ(shown, (std::vector<QString>{"4", "5", "6", "7", "8"}));
        EXPECT_EQ(sim.statistics.imitatedPhonemesAdded, 4);
        EXPECT_FALSE(doc.IsModified());
    }
    sim.statistics = Statistics{};
}

TEST_F(DocCommandsTest, LogAgentsAsksWithASaveDialogAndWritesTheDump)
{
    QTemporaryDir dir;
    QString title;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
    QString suffix;
    script.then([&](QDialog& d) {
        auto& f = dynamic_cast<QFileDialog&>(d);
        title = f.windowTitle();
        mode = f.acceptMode();
        suffix = f.defaultSuffix();
        return ModalScript::chooseFile(dir.filePath(QStringLiteral("agents")))(d);
    });
    DocCommands::OnLogAgents(doc, nullptr);
    EXPECT_EQ(title, QStringLiteral("Log Agents"));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(suffix, QStringLiteral("vow"));
    // A new name may be typed; the default extension is added.
    QFile dump(dir.filePath(QStringLiteral("agents.vow")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // Each agent gives one line, which is empty while it has no phonemes.
    EXPECT_EQ(dump.readAll(), QByteArray(20, '\n'));  // 20 agents without phonemes
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocCommandsTest, LogAgentsCancelledTouchesNoFile)
{
    QTemporaryDir dir;
    script.then(ModalScript::cancel());
    DocCommands::OnLogAgents(doc, nullptr);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(DocCommandsTest, LogAgentsIntoAFileThatCannotBeWrittenSaysSo)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be created, and the message has to name
    // the full path.
    const QString path = dir.filePath(QStringLiteral("missing-folder/agents.vow"));
    script.then(ModalScript::chooseFile(path));
    DocCommands::OnLogAgents(doc, nullptr);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].contains(path));
}
