// The runner as experiment scripts use it: the built nolva-sim is run as a
// separate process and its output, files and exit status checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "cli/RunnerCommands.h"
#include "document/FieldParser.h"
#include "document/ParameterTable.h"
#include "io/GameLog.h"
#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "model/Simulation.h"

#include "CliTestSupport.h"

namespace {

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

TEST_F(Runner, StartsWithANewDocument)
{
    const Result r = run({"-e", "state", "-e", "stats"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "agents=20\tspeaker=-1\thearer=-1\tresult=1\taverage=1\tspeakerSymbol=0x00\thearerSymbol=0x00\t"
              "speakerPhonemes=0\thearerPhonemes=0\tchange=0\n"
              "imitated=0\trandom=0\tshifted=0\tdeleted=0\tmerged=0\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Runner, PlaysExactlyAsTheDocumentDoes)
{
    const Result r = run({"--quiet", "-e", "set chanceOfNewAgent 0.05", "-e", "set chanceOfDying 0.02",
                          "-e", "multiple 700", "-e", "state", "-e", "single", "-e", "state", "-e",
                          "step 40", "-e", "state"});
    ASSERT_EQ(r.status, 0) << r.err;

    CVornixDoc doc{sim};
    startLikeTheRunner(doc);
    sim.params.chanceOfNewAgent = 0.05;
    sim.params.chanceOfDying = 0.02;
    sim.params.numberOfCycles = 700;
    doc.OnGamesMultiple();
    std::string expected = stateLine(doc);
    doc.OnGamesSingle();
    expected += stateLine(doc);
    doc.continuousPlay = 1;
    for (int i = 0; i < 40; ++i)
        doc.continuousStep();
    expected += stateLine(doc);
    EXPECT_EQ(r.out, expected);
}

TEST_F(Runner, StatsCountWhatTheGamesDid)
{
    const Result r = run({"-e", "set probNewPhoneme 0.3", "-e", "set probCleanUp 0.5", "-e",
                          "set formantNoise 0.3", "-e", "multiple 2000", "-e", "stats"});
    ASSERT_EQ(r.status, 0) << r.err;

    CVornixDoc doc{sim};
    startLikeTheRunner(doc);
    sim.params.probNewPhoneme = 0.3;
    sim.params.probCleanUp = 0.5;
    sim.params.formantNoise = 0.3;
    sim.params.numberOfCycles = 2000;
    doc.OnGamesMultiple();

    // Five different counts, so two counters swapped would show.
    const std::set<int> counts = {sim.statistics.imitatedPhonemesAdded, sim.statistics.randomPhonemesAdded,
                                  sim.statistics.phonemesShifted, sim.statistics.badPhonemesDeleted,
                                  sim.statistics.phonemesMerged};
    ASSERT_EQ(counts.size(), 5u);
    ASSERT_EQ(counts.count(0), 0u);
    EXPECT_EQ(r.out, "imitated=" + std::to_string(sim.statistics.imitatedPhonemesAdded) +
                         "\trandom=" + std::to_string(sim.statistics.randomPhonemesAdded) +
                         "\tshifted=" + std::to_string(sim.statistics.phonemesShifted) +
                         "\tdeleted=" + std::to_string(sim.statistics.badPhonemesDeleted) +
                         "\tmerged=" + std::to_string(sim.statistics.phonemesMerged) + "\n");
    // Each game shifts the hearer's vowel once.
    EXPECT_EQ(sim.statistics.phonemesShifted, 2000);
}

TEST_F(Runner, SeedsAndScriptsChangeOnlyWhatTheySay)
{
    const Result one = run({"-e", "multiple 200", "-e", "state"});
    const Result again = run({"-e", "multiple 200", "-e", "state"});
    const Result seeded = run({"--seed", "77", "-e", "multiple 200", "-e", "state"});
    const Result seededToo = run({"--seed=77", "-e", "multiple 200", "-e", "state"});
    EXPECT_EQ(one.out, again.out);
    EXPECT_NE(one.out, seeded.out);
    EXPECT_EQ(seeded.out, seededToo.out);

    writeFile(path("script"), "# a comment\n\n   multiple 200\nstate\n");
    const Result fromFile = run({path("script")});
    EXPECT_EQ(fromFile.out, one.out) << fromFile.err;
    const Result fromInput = run({"-"}, "multiple 200\n  \t\n# again\nstate\n");
    EXPECT_EQ(fromInput.out, one.out) << fromInput.err;
}

TEST_F(Runner, SavesOpensAndDumps)
{
    const Result saved = run({"-e", "save " + path("new file"), "-e", "dump " + path("new.vow")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(readFile(path("new file")).size(), 702u);
    EXPECT_EQ(readFile(path("new.vow")), std::string(20, '\n'));

    // Opening first replaces the new document of the start: the opened
    // file's agents draw the first positions, so the same games follow.
    const Result played = run({"-e", "multiple 300", "-e", "save " + path("played")});
    ASSERT_EQ(played.status, 0) << played.err;
    const Result opened = run({"-e", "open " + path("played"), "-e", "state", "-e", "save " + path("again")});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(readFile(path("again")), readFile(path("played")));
    EXPECT_EQ(opened.out.rfind("agents=20\tspeaker=-1\t", 0), 0u) << opened.out;
}

TEST_F(Runner, LogsGamesWhereItIsTold)
{
    const Result r = run({"--log", path("games.log"), "-e", "log on", "-e", "multiple 25", "-e", "log off",
                          "-e", "multiple 10"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = readFile(path("games.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 25);
    EXPECT_EQ(log.rfind("20\t1\t", 0), 0u);

    // Without --log the log is Log.txt in $TMPDIR.
    const Result byDefault = run({"-e", "log on", "-e", "single", "-e", "single"});
    ASSERT_EQ(byDefault.status, 0) << byDefault.err;
    const std::string defaultLog = readFile(path("Log.txt"));
    EXPECT_EQ(std::count(defaultLog.begin(), defaultLog.end(), '\n'), 2);
}

TEST_F(Runner, AgentsAreAddedRemovedAndBorn)
{
    const Result r = run({"-e", "add-agent", "-e", "add-agent", "-e", "remove-agent 0", "-e", "state", "-e",
                          "set chanceOfNewAgent 1", "-e", "step 5", "-e", "state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("agents=21\tspeaker=-1", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nagents=26\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tchange=1\n"), std::string::npos) << r.out;
}

TEST_F(Runner, WritesTheVowelOfAnArticulationAsWav)
{
    const Result r = run({"-e", "wav 0.2 0.9 0 " + path("i.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string wav = readFile(path("i.wav"));
    ASSERT_EQ(wav.size(), 44u + 2u * 3307u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
}

TEST_F(Runner, SummaryShowsTheSharedVowels)
{
    const Result r = run({"-e", "multiple 3000", "-e", "summary"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("agent  vowels (success ratio)\na  ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nt  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\naverage success 0."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" vowels, 20 agents\n"), std::string::npos) << r.out;
}

TEST_F(Runner, CommandErrorsNameTheirLine)
{
    writeFile(path("script"), "multiple 2\n# fine so far\n\nset lambda 2\nstate\n");
    writeFile(path("nul-script"), "single\nwav 0.1 0.2 0.3 " + path("w") + std::string(1, '\0') + "x.wav\n");
    writeFile(path("read-only"), "keep");
    chmod(path("read-only").c_str(), 0444);
    mkfifo(path("fifo").c_str(), 0644);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-e", "single", "-e", "jump"}, "nolva-sim: line 2: unknown command 'jump'\n"},
        {{path("script")}, "nolva-sim: line 4: Please enter a number between 0 and 1.\n"},
        {{"-e", "set numberOfCycles 0"}, "nolva-sim: line 1: Please enter an integer between 1 and 50000.\n"},
        {{"-e", "multiple 50001"}, "nolva-sim: line 1: numberOfCycles: Please enter an integer between 1 and 50000. "
                                   "(step N plays any number of games)\n"},
        {{"-e", "multiple 1.5"}, "nolva-sim: line 1: numberOfCycles: Please enter an integer. "
                                 "(step N plays any number of games)\n"},
        {{"-e", "set stepSizeYoung -0"}, "nolva-sim: line 1: Please enter a number.\n"},
        {{"-e", "set distanceThreshold 11"}, "nolva-sim: line 1: Please enter a number between 0 and 10.\n"},
        {{"-e", "remove-agent 5001"}, "nolva-sim: line 1: Please enter an integer between 0 and 5000.\n"},
        {{"-e", "remove-agent -1"}, "nolva-sim: line 1: Please enter an integer between 0 and 5000.\n"},
        {{"-e", "set speed 1"}, "nolva-sim: line 1: unknown parameter 'speed'\n"},
        {{"-e", "log maybe"}, "nolva-sim: line 1: usage: log on | log off\n"},
        {{"-e", "open " + path("missing")}, "nolva-sim: line 1: " + path("missing") + ": No such file or directory\n"},
        {{"-e", "new", "-e", "open " + dir}, "nolva-sim: line 2: " + dir + ": Is a directory\n"},
        {{"-e", "save " + dir}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "dump " + dir}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "save /dev/null"}, "nolva-sim: line 1: /dev/null: not a regular file\n"},
        {{"-e", "open /dev/zero"}, "nolva-sim: line 1: /dev/zero: not a regular file\n"},
        {{"-e", "trace " + path("fifo") + " 10"}, "nolva-sim: line 1: " + path("fifo") + ": not a regular file\n"},
        {{"-e", "trace /dev/null 10"}, "nolva-sim: line 1: /dev/null: not a regular file\n"},
        {{"-e", "trace " + dir + " 10"}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "wav 0 0 0 " + path("read-only")}, "nolva-sim: line 1: " + path("read-only") + ": file is read-only\n"},
        {{path("nul-script")}, "nolva-sim: line 2: " + path("w") + "\\0x.wav: a file name cannot contain a NUL byte\n"},
        {{"/dev/zero"}, "nolva-sim: line 1: longer than 1048576 bytes\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }

    EXPECT_FALSE(std::filesystem::exists(path("w")));
    EXPECT_EQ(readFile(path("read-only")), "keep");

    // Output before the failing command has been written; nothing after it ran.
    const Result partial = run({"-e", "state", "-e", "bogus", "-e", "state"});
    EXPECT_EQ(std::count(partial.out.begin(), partial.out.end(), '\n'), 1);
}

// Writes that fail are failures: standard output, a save and the game log on
// a full disk, under a file-size limit and into a pipe nobody reads. Each case
// is a shell line with $SIM the runner and $D the test's folder.
TEST_F(Runner, WritesThatFailAreReportedAndFail)
{
    const std::string warning = "nolva-sim: warning: cannot write the game log: ";
    const std::string lost = "game log lines were not written\n";
    const struct {
        const char* name;
        std::string shell;
        std::vector<std::string> errors;  // each must appear on standard error
        bool needsTmpfs = false;
    } cases[] = {
        {"stdout on a full device", "$SIM -e summary >/dev/full",
         {"nolva-sim: line 1: standard output: No space left on device\n"}},
        {"stdout past the size limit", "ulimit -f 1; $SIM -e 'multiple 2000' -e summary >$D/out",
         {"nolva-sim: line 2: standard output: File too large\n"}},
        {"save past the size limit", "ulimit -f 1; $SIM -e 'multiple 3000' -e 'save '$D/saved",
         {"nolva-sim: line 2: " + path("saved") + ": File too large\n"}},
        {"trace past the size limit", "ulimit -f 1; $SIM -e 'trace '$D/trace.tsv' 1' -e 'multiple 200'",
         {"nolva-sim: line 2: " + path("trace.tsv") + ": File too large\n"}},
        {"log past the size limit", "ulimit -f 1; $SIM --log $D/log -e 'log on' -e 'multiple 500'",
         {warning + path("log") + ": File too large\n", lost}},
        {"log into a pipe whose reader leaves",
         "mkfifo $D/fifo; exec 3<>$D/fifo; { head -c 64 <&3 >/dev/null 3<&- & }; exec 3<&-;"
         "$SIM --log $D/fifo -e 'log on' -e 'multiple 5000'",
         {warning + path("fifo") + ": Broken pipe\n", lost}},
        {"stdout on a full disk", "$SIM -e 'multiple 2000' -e summary >$D/disk/out",
         {"nolva-sim: line 2: standard output: No space left on device\n"}, true},
        {"save on a full disk", "$SIM -e 'multiple 3000' -e 'save '$D/disk/saved",
         {"nolva-sim: line 2: " + path("disk/saved") + ": No space left on device\n"}, true},
        {"log on a full disk", "$SIM --log $D/disk/log -e 'log on' -e 'multiple 500'",
         {warning + path("disk/log") + ": No space left on device\n", lost}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shell = c.shell;
        if (c.needsTmpfs) {
            // A disk of 8 KiB in a mount namespace of its own, filled but for
            // a little room.
            shell = "mkdir -p $D/disk && mount -t tmpfs -o size=8k none $D/disk || exit 99;"
                    "head -c 6000 /dev/zero >$D/disk/filler; " + shell;
            shell = "unshare -rm sh -c " + quote(shell);
        }
        const std::string command = "export SIM=" + quote(NOLVA_SIM) + " D=" + quote(dir) + "; " + shell;
        const int raw = std::system(("sh -c " + quote(command) + " 2>" + quote(path("err"))).c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (status == 99) {
            std::printf("skipped (no private mount): %s\n", c.name);
            continue;
        }
        EXPECT_EQ(status, 1);
        const std::string err = readFile(path("err"));
        for (const std::string& expected : c.errors)
            EXPECT_NE(err.find(expected), std::string::npos) << err;
        // The warning comes once, however many lines are lost.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 2) << err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().filename().string().rfind(".nolva-", 0) == 0)
                left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

TEST_F(Runner, CommandArgumentsAtTheirBounds)
{
    const std::string fresh =
        "agents=20\tspeaker=-1\thearer=-1\tresult=1\taverage=1\tspeakerSymbol=0x00\thearerSymbol=0x00\t"
        "speakerPhonemes=0\thearerPhonemes=0\tchange=0\n";
    const std::string threeSteps = run({"-e", "step 3", "-e", "state"}).out;
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } accepted[] = {
        {"step 0 plays nothing", {"-e", "step 0", "-e", "state"}, fresh},
        {"step 0 then 3 as 3", {"-e", "step 0", "-e", "step 3", "-e", "state"}, threeSteps},
        // The agent dialog takes any index up to 5000; one past the end removes none.
        {"remove-agent past the end", {"-e", "remove-agent 20", "-e", "remove-agent 5000", "-e", "state"}, fresh},
        {"-eCOMMAND", {"-estate"}, fresh},
        {"-eCOMMAND after -e COMMAND", {"-e", "step 3", "-estate"}, threeSteps},
    };
    for (const auto& c : accepted) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }

    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"-e", "step -1"}, "Please enter an integer between 0 and 2147483647."},
        {{"-e", "step 2147483648"}, "Please enter an integer between 0 and 2147483647."},
        {{"-e", "step 1 2"}, "usage: step [N]"},
        {{"-e", "remove-agent"}, "usage: remove-agent I"},
        {{"-e", "wav 0.5 0.5 x " + path("x.wav")}, "Please enter a number."},
        {{"-e", "wav 0.5 1e999 0.5 " + path("x.wav")}, "Please enter a number."},
        {{"-e", "wav 0.5 0.5 0.5"}, "usage: wav POSITION HEIGHT ROUNDING PATH"},
        {{"-e", "wav 0.5 0.5 0.5 " + path("missing/x.wav")},
         path("missing/x.wav") + ": No such file or directory"},
    };
    for (const auto& c : refused) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, "nolva-sim: line 1: " + c.message + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(path("x.wav")));
}

// Every row of the command table is what --help shows and what a wrong word
// count is told, so a command added as one row gets both.
TEST_F(Runner, EveryCommandHasItsHelpAndItsUsage)
{
    const std::string help = run({"--help"}).out;
    for (const RunnerCommand& command : runnerCommands()) {
        const std::size_t at = help.find("\n  " + std::string(command.usage));
        ASSERT_NE(at, std::string::npos) << command.name;
        // Its help two blanks on, or on the next line: one blank would run the
        // two together, for a reader and for the manual page made from it.
        const std::string after = help.substr(at + 3 + std::strlen(command.usage), 2);
        EXPECT_TRUE(after == "  " || after[0] == '\n') << command.name;
        EXPECT_EQ(std::string(command.usage).rfind(std::string(command.name), 0), 0u) << command.name;
        std::vector<std::string> wrongCounts;
        if (command.fewestArguments > 0)
            wrongCounts.push_back(command.name);
        if (command.mostArguments != RunnerCommand::anyNumber) {
            std::string line = command.name;
            for (int k = 0; k <= command.mostArguments; ++k)
                line += " 1";
            wrongCounts.push_back(line);
        }
        for (const std::string& line : wrongCounts) {
            const Result r = run({"-e", line});
            EXPECT_EQ(r.status, 1) << line;
            EXPECT_EQ(r.err, "nolva-sim: line 1: usage: " + std::string(command.usage) + "\n") << line;
        }
    }
}

TEST_F(Runner, WavClampsTheArticulationAndKeepsBlanksInThePath)
{
    ASSERT_EQ(run({"-e", "wav 1.5 -0.1 0 " + path("outside.wav")}).status, 0);
    ASSERT_EQ(run({"-e", "wav   1 0 0   " + path("in side.wav") + "  "}).status, 0);
    const std::string outside = readFile(path("outside.wav"));
    EXPECT_EQ(outside.size(), 44u + 2u * 3307u);
    EXPECT_EQ(readFile(path("in side.wav")), outside);
}

TEST_F(Runner, DoubleDashMakesTheRestScripts)
{
    writeFile(path("-e"), "state\n");
    const Result r = run({"--", path("-e")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("agents=20\t", 0), 0u) << r.out;

    // A script named like an option, in the working directory.
    const std::string command = "cd " + quote(dir) + " && " + quote(NOLVA_SIM) + " -- -e >out 2>err";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(path("err"));
    EXPECT_EQ(readFile(path("out")), r.out);

    const Result two = run({"--", path("-e"), path("-e")});
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.err.rfind("nolva-sim: only one SCRIPT may be given\n", 0), 0u) << two.err;
}

TEST_F(Runner, BadFilesAreReportedAsSuch)
{
    writeFile(path("short"), std::string("\0\0\0\0\0\0\0\xC0\1\2", 10));
    const Result r = run({"-e", "open " + path("short")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nolva-sim: line 1: Unexpected file format.\n");
}

TEST_F(Runner, UsageErrorsHelpAndVersion)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--frobnicate"}, {"-e"}, {"--seed", "x"}, {"--seed", "-1"}, {"--seed"}, {"a", "b"},
             {path("no-such-script")}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err.rfind("nolva-sim: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: nolva-sim [--seed N] [--log PATH] [--quiet] [-e COMMAND]... [SCRIPT]\n", 0),
              0u);
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("nolva-sim ") + NOLVA_VERSION + "\n");
}

}  // namespace

namespace {

TEST_F(Runner, MeasuresTheVowelSystem)
{
    const Result r = run({"-e", "set formantNoise 0.15", "-e", "multiple 3000", "-e", "measure", "-e", "systems"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("games             3000\nagents            20\naverage success   0.", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nsystem size       "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ncategory\tsymbol\tf1_bark\tf2_prime_bark\t"), std::string::npos) << r.out;

    // The same as files: one row, and the category table.
    const Result files = run({"-e", "set formantNoise 0.15", "-e", "multiple 3000", "-e",
                              "measure " + path("final.tsv"), "-e", "systems " + path("systems.tsv")});
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out, "");
    const auto final = checkTidyTable(path("final.tsv"), measurementHeader());
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0][0], "3000");
    const auto systems = checkTidyTable(path("systems.tsv"), categoryHeader());
    EXPECT_EQ(std::to_string(systems.size()), final[0][6]);  // one row per category
}

TEST_F(Runner, TracesEveryNGamesOfEveryWayOfPlaying)
{
    const Result r = run({"-e", "trace " + path("trace.tsv") + " 100", "-e", "multiple 250", "-e", "step 40",
                          "-e", "single", "-e", "multiple 9", "-e", "trace off", "-e", "multiple 500", "-e",
                          "trace " + path("trace.tsv") + " 1000", "-e", "multiple 1000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("trace.tsv"), measurementHeader());
    std::vector<std::string> games;
    for (const auto& row : rows)
        games.push_back(row[0]);
    // Rows at 100, 200 and 300 games of the first trace; the second one
    // appends without a second header, 1000 games after it began.
    EXPECT_EQ(games, (std::vector<std::string>{"100", "200", "300", "1800"}));
}

TEST_F(Runner, MeasuringChangesNoOutputByte)
{
    const std::string plain = "set formantNoise 0.12\nlog on\nmultiple 700\nstep 300\nsingle\nstate\n"
                              "summary\nsave " + path("a.nolva") + "\ndump " + path("a.vow") + "\n";
    const std::string measured = "trace " + path("t.tsv") + " 7\nset formantNoise 0.12\nlog on\nmultiple 700\n"
                                 "measure " + path("m.tsv") + "\nstep 300\nsystems " + path("s.tsv") +
                                 "\nsingle\nstate\nsummary\nsave " + path("b.nolva") + "\ndump " + path("b.vow") +
                                 "\n";
    writeFile(path("plain"), plain);
    writeFile(path("measured"), measured);
    const Result a = run({"--log", path("a.log"), path("plain")});
    const Result b = run({"--log", path("b.log"), path("measured")});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(readFile(path("a.nolva")), readFile(path("b.nolva")));
    EXPECT_EQ(readFile(path("a.vow")), readFile(path("b.vow")));
    EXPECT_EQ(readFile(path("a.log")), readFile(path("b.log")));
    EXPECT_EQ(checkTidyTable(path("t.tsv"), measurementHeader()).size(), 1001u / 7u);
}

TEST_F(Runner, MeasureAndTraceErrors)
{
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-e", "trace"}, "nolva-sim: line 1: usage: trace PATH EVERY | trace off\n"},
        {{"-e", "trace " + path("t.tsv")}, "nolva-sim: line 1: usage: trace PATH EVERY | trace off\n"},
        {{"-e", "trace " + path("t.tsv") + " 0"}, "nolva-sim: line 1: Please enter an integer between 1 and 2147483647.\n"},
        {{"-e", "trace " + path("t.tsv") + " x"}, "nolva-sim: line 1: Please enter an integer.\n"},
        {{"-e", "trace " + dir + " 10"}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "measure " + dir}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "systems " + path("no/such/dir.tsv")}, "nolva-sim: line 1: " + path("no/such/dir.tsv") + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }
    // A device is no trace file: refused before any game is played.
    if (std::filesystem::exists("/dev/full")) {
        const Result full = run({"-e", "trace /dev/full 5", "-e", "multiple 20"});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "nolva-sim: line 1: /dev/full: not a regular file\n");
    }
}

}  // namespace

namespace {

TEST_F(Runner, ParamsListsEveryParameterSoThatSetTakesItBack)
{
    const Result r = run({"-e", "set formantNoise 0.071", "-e", "set numberOfCycles 250", "-e", "params", "-e",
                          "params " + path("params.tsv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(path("params.tsv")), r.out);
    const auto rows = checkTidyTable(path("params.tsv"), "parameter\tvalue");
    std::map<std::string, std::string> values;
    for (const auto& row : rows)
        values[row[0]] = row[1];
    EXPECT_EQ(values.size(), rows.size());
    // The rows of set, then the four no command sets.
    EXPECT_EQ(rows.size(), parameterTable().size() + 4);
    EXPECT_EQ(values["formantNoise"], "0.071");
    EXPECT_EQ(values["numberOfCycles"], "250");
    EXPECT_EQ(values["imitationMaxPasses"], "1000");
    std::vector<std::string> setAll;
    for (const ParameterInfo& p : parameterTable()) {
        ASSERT_TRUE(values.count(p.name)) << p.name;
        setAll.insert(setAll.end(), {"-e", "set " + std::string(p.name) + " " + values[p.name]});
    }
    setAll.insert(setAll.end(), {"-e", "params"});
    const Result again = run(setAll);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, r.out);
}

TEST_F(Runner, AddsAgentsByTheNumber)
{
    const struct {
        std::string command;
        std::string agents;
    } cases[] = {{"add-agent", "agents=21\t"}, {"add-agent 7", "agents=27\t"}, {"add-agent 0", "agents=20\t"}};
    for (const auto& c : cases) {
        const Result r = run({"-e", c.command, "-e", "state"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.agents, 0), 0u) << c.command << ": " << r.out;
    }
    // Seven at once are seven one by one, draws included.
    EXPECT_EQ(run({"-e", "add-agent 3", "-e", "multiple 50", "-e", "state"}).out,
              run({"-e", "add-agent", "-e", "add-agent", "-e", "add-agent", "-e", "multiple 50", "-e", "state"}).out);
    for (const std::string bad : {"add-agent -1", "add-agent 5001", "add-agent x"}) {
        const Result r = run({"-e", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_EQ(r.err.rfind("nolva-sim: line 1: Please enter an integer", 0), 0u) << r.err;
    }
}

// Both partners of a game may die: from three agents one is left, and the
// games asked for after that are not played. The run says so and goes on.
TEST_F(Runner, SaysWhenFewerGamesWerePlayedThanAsked)
{
    std::vector<std::string> args;
    for (int i = 0; i < 17; ++i)
        args.insert(args.end(), {"-e", "remove-agent 0"});
    args.insert(args.end(), {"-e", "set chanceOfDying 1", "-e", "multiple 10", "-e", "step 3", "-e", "single",
                             "-e", "add-agent", "-e", "single", "-e", "measure"});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "nolva-sim: line 19: warning: 1 of 10 games played: fewer than two agents were left for the rest\n"
              "nolva-sim: line 20: warning: 0 of 3 games played: fewer than two agents were left for the rest\n"
              "nolva-sim: line 21: warning: 0 of 1 games played: fewer than two agents were left for the rest\n");
    EXPECT_EQ(r.out.rfind("games             2\n", 0), 0u) << r.out;
}

TEST_F(Runner, TablesOfAgentsAndVowels)
{
    const Result r = run({"-e", "set formantNoise 0.15", "-e", "add-agent 4", "-e", "multiple 2000", "-e",
                          "agents " + path("agents.tsv"), "-e", "vowels " + path("vowels.tsv"), "-e",
                          "systems " + path("systems.tsv"), "-e", "state"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto agents = checkTidyTable(path("agents.tsv"), "agent\tx\ty\tage_games\tstep_size\tvowels");
    const auto vowels = checkTidyTable(path("vowels.tsv"),
                                       "agent\tvowel\tposition\theight\trounding\tf1_hz\tf2_hz\tf3_hz\tf4_hz\t"
                                       "f1_bark\tf2_prime_bark\tsymbol\tuses\tsuccesses\tcategory");
    const auto categories = checkTidyTable(path("systems.tsv"), categoryHeader());
    ASSERT_EQ(agents.size(), 24u);
    std::size_t vowelCount = 0;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_EQ(agents[i][0], std::to_string(i));
        vowelCount += std::stoul(agents[i][5]);
    }
    ASSERT_EQ(vowels.size(), vowelCount);
    // Every vowel in a category of the measurement, the categories' vowel
    // counts made of them.
    std::map<std::string, int> perCategory;
    for (const auto& v : vowels)
        ++perCategory[v.back()];
    ASSERT_EQ(perCategory.size(), categories.size());
    for (const auto& c : categories)
        EXPECT_EQ(std::to_string(perCategory[c[0]]), c[9]) << "category " << c[0];
    EXPECT_EQ(std::stod(vowels[0][5]), std::stod(vowels[0][5]));  // Hz read back as numbers
    // Without a path they go to standard output.
    const Result out = run({"-e", "agents", "-e", "vowels"});
    EXPECT_EQ(out.out.rfind("agent\tx\ty\tage_games\tstep_size\tvowels\n0\t", 0), 0u) << out.out;
}

TEST_F(Runner, TracesTheCategoriesOverTime)
{
    const Result r = run({"-e", "trace-systems " + path("ts.tsv") + " 300", "-e", "multiple 700", "-e",
                          "trace-systems off", "-e", "multiple 400"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("ts.tsv"), "games\t" + categoryHeader());
    std::set<std::string> games;
    for (const auto& row : rows)
        games.insert(row[0]);
    EXPECT_EQ(games, (std::set<std::string>{"300", "600"}));
    // The rows at 600 games are the category table of that moment.
    const Result at600 = run({"-e", "multiple 600", "-e", "systems " + path("s600.tsv")});
    ASSERT_EQ(at600.status, 0) << at600.err;
    std::string traced = categoryHeader() + '\n';
    for (const auto& row : rows)
        if (row[0] == "600")
            traced += joinColumns(TableRow(row.begin() + 1, row.end())) + '\n';
    EXPECT_EQ(traced, readFile(path("s600.tsv")));
    // The same errors as the measurement's trace.
    const Result bad = run({"-e", "trace-systems " + path("t.tsv") + " 0"});
    EXPECT_EQ(bad.err, "nolva-sim: line 1: Please enter an integer between 1 and 2147483647.\n");
}

// Rows go only into a table of their own kind: one file for both traces, or
// a trace appended to another table, would mix rows of two widths.
TEST_F(Runner, TracesKeepToTheirOwnTables)
{
    const std::string t = path("t.tsv");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-e", "trace " + t + " 5", "-e", "trace-systems " + t + " 5"},
         "nolva-sim: line 2: " + t + ": the other trace writes it\n"},
        {{"-e", "trace-systems " + t + " 5"}, "nolva-sim: line 1: " + t + ": holds another table\n"},
        {{"-e", "trace " + path("ts.tsv") + " 5"}, "nolva-sim: line 1: " + path("ts.tsv") + ": holds another table\n"},
    };
    writeFile(path("ts.tsv"), "games\t" + categoryHeader() + "\n");
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // Its own table is appended to.
    ASSERT_EQ(run({"-e", "trace-systems " + path("ts.tsv") + " 5", "-e", "multiple 5"}).status, 0);
    EXPECT_EQ(checkTidyTable(path("ts.tsv"), "games\t" + categoryHeader()).front()[0], "5");
}

}  // namespace

namespace {

// A run of 20 000 games, and the same run stopped after 10 000 by a
// checkpoint that a new process opens to play the other 10 000, with births,
// deaths, ageing, a softened partner choice, the game log and a WAV in each
// half (the generator and the pulse countdown go on): every log line, the
// dump, the saved file, the second WAV and the final state are the same.
TEST_F(Runner, ACheckpointResumesTheRunExactlyInAnotherProcess)
{
    const std::vector<std::string> settings = {
        "-e", "set chanceOfNewAgent 0.02", "-e", "set chanceOfDying 0.01", "-e", "set speedOfAging 0.02",
        "-e", "set distanceImportance 2",  "-e", "set probNewPhoneme 0.05", "-e", "log on"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 2, settings.begin(), settings.end());
        return args;
    };
    const std::vector<std::string> secondHalf = {"-e", "multiple 10000", "-e", "wav 0.1 0.2 0.3 " + path("w2"),
                                                 "-e", "single",          "-e", "step 7",
                                                 "-e", "state",           "-e", "stats"};
    const auto finish = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.end(), secondHalf.begin(), secondHalf.end());
        for (const std::string& command : {"save " + path(name + ".nolva"), "dump " + path(name + ".txt")}) {
            args.push_back("-e");
            args.push_back(command);
        }
        return args;
    };

    const Result whole = run(finish(with({"--log", path("whole.log"), "-e", "multiple 10000", "-e",
                                          "wav 0.2 0.8 0.4 " + path("w1")}),
                                    "whole"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string wholeWav = readFile(path("w2"));

    const Result first = run(with({"--log", path("first.log"), "-e", "multiple 10000", "-e",
                                   "wav 0.2 0.8 0.4 " + path("w1"), "-e", "checkpoint " + path("half.nolvack")}));
    ASSERT_EQ(first.status, 0) << first.err;
    // Another seed and another log: the checkpoint decides.
    const Result second =
        run(finish({"--seed", "99", "--log", path("second.log"), "-e", "open " + path("half.nolvack")}, "resumed"));
    ASSERT_EQ(second.status, 0) << second.err;

    EXPECT_EQ(second.out, whole.out);
    EXPECT_NE(whole.out.find("agents="), std::string::npos);
    const std::string wholeLog = readFile(path("whole.log"));
    EXPECT_EQ(std::count(wholeLog.begin(), wholeLog.end(), '\n'), 20008);
    EXPECT_EQ(readFile(path("first.log")) + readFile(path("second.log")), wholeLog);
    EXPECT_EQ(readFile(path("resumed.nolva")), readFile(path("whole.nolva")));
    EXPECT_EQ(readFile(path("resumed.txt")), readFile(path("whole.txt")));
    EXPECT_EQ(readFile(path("w2")), wholeWav);
}

}  // namespace

namespace {

// A script that keeps a checkpoint, with traces that go on over it, in two
// steps with a parameter changed between them. Cut short, it plays `first`
// steps and `second` more (none: it ends after the first), and no tables.
std::string keptCheckpointScript(const std::string& dir, int first, int second = -1, bool finish = false)
{
    std::string script = "set formantNoise 0.12\nset chanceOfNewAgent 0.01\nset chanceOfDying 0.005\n"
                         "set speedOfAging 0.01\nnew\nset formantNoise 0.12\nset chanceOfNewAgent 0.01\n"
                         "set chanceOfDying 0.005\nset speedOfAging 0.01\n"
                         "trace " + dir + "/t.tsv 700\ntrace-systems " + dir + "/c.tsv 700\n"
                         "checkpoint-every " + dir + "/kept.nolvack 1000\nstep " + std::to_string(first) + "\n";
    if (second >= 0)
        script += "set lambda 0.32\nstep " + std::to_string(second) + "\n";
    if (finish)
        script += "checkpoint-every off\ntrace off\ntrace-systems off\nstate\nstats\nsave " + dir +
                  "/pop.nolva\nmeasure " + dir + "/final.tsv\n";
    return script;
}

// A run killed after some steps (played here as a script that ends there:
// a step's checkpoints do not depend on how many steps it was to play), run
// again whole, gives what the run never stopped would have given: the traces
// lose the rows written after the last checkpoint, and the step that made it
// goes on from it. The game log is the same as well (a step that does not go
// on from a checkpoint leaves it alone).
TEST_F(Runner, AKeptCheckpointLetsAStoppedStepGoOnExactly)
{
    const std::string reference = path("reference");
    std::filesystem::create_directory(reference);
    writeFile(path("whole.txt"), keptCheckpointScript(reference, 3000, 7000, true));
    const Result whole = run({"--seed", "5", "--log", reference + "/log", path("whole.txt")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Keeping checkpoints changes nothing.
    std::filesystem::create_directory(path("plain"));
    std::string unkept = keptCheckpointScript(path("plain"), 3000, 7000, true);
    unkept.replace(unkept.find("checkpoint-every"), 16, "#");
    writeFile(path("unkept.txt"), unkept);
    const Result plain = run({"--seed", "5", "--log", path("plain.log"), path("unkept.txt")});
    EXPECT_EQ(plain.out, whole.out);
    EXPECT_EQ(readFile(path("plain.log")), readFile(reference + "/log"));

    struct Case {
        const char* name;
        int first, second;  // steps the first process played (second -1: it stopped in the first step)
    };
    const Case cases[] = {
        {"in the first step, a trace row after its last checkpoint", 2500, -1},
        {"in the second step, between checkpoints", 3000, 4500},
        {"in the second step, right at a checkpoint", 3000, 4000},
        {"after the whole run, before the tables", 3000, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = path("run-" + std::to_string(c.first) + "-" + std::to_string(c.second));
        std::filesystem::create_directory(rd);
        writeFile(rd + "/first.txt", keptCheckpointScript(rd, c.first, c.second));
        writeFile(rd + "/again.txt", keptCheckpointScript(rd, 3000, 7000, true));
        const Result first = run({"--seed", "5", rd + "/first.txt"});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_TRUE(std::filesystem::exists(rd + "/kept.nolvack"));
        const Result again = run({"--seed", "5", rd + "/again.txt"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, whole.out);
        for (const char* name : {"t.tsv", "c.tsv", "pop.nolva", "final.tsv", "kept.nolvack"})
            EXPECT_EQ(readFile(rd + "/" + name), readFile(reference + "/" + name)) << name;
    }
}

// A checkpoint that is not this run's is refused, and nothing is changed.
TEST_F(Runner, AKeptCheckpointOfAnotherRunIsRefused)
{
    struct Case {
        const char* name;
        const char* seed;  // of the second process; the first has seed 5
        int againSteps;
        std::string damage;  // "" or a file to overwrite before the second process
        const char* message;
    };
    const Case cases[] = {
        {"another start", "6", 10000, "", "the checkpoint of another run (this step begins in another state)"},
        {"beyond the step", "5", 3000, "", "outside this step's games 0 to 3000"},
        {"not a checkpoint", "5", 10000, "kept.nolvack", "not a checkpoint"},
        {"the trace lost its rows", "5", 10000, "t.tsv", "its last row is at game -1, not at game 3500"},
        {"a file the script did not keep", "5", 10000, "kept.nolvack.step",
         "a file this script did not keep checkpoints in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = path(std::string("refused-") + std::to_string(&c - cases));
        std::filesystem::create_directory(rd);
        writeFile(rd + "/first.txt", keptCheckpointScript(rd, 4500));
        writeFile(rd + "/again.txt", keptCheckpointScript(rd, c.againSteps, -1, true));
        ASSERT_EQ(run({"--seed", "5", rd + "/first.txt"}).status, 0);
        if (c.damage == "kept.nolvack.step")
            std::filesystem::remove(rd + "/" + c.damage);
        else if (!c.damage.empty())
            writeFile(rd + "/" + c.damage, c.damage == "t.tsv" ? std::string(measurementHeader() + "\n")
                                                               : std::string("not a checkpoint\n"));
        const std::string kept = readFile(rd + "/kept.nolvack");
        const Result r = run({"--seed", c.seed, rd + "/again.txt"});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(rd + "/kept.nolvack"), kept);
        EXPECT_FALSE(std::filesystem::exists(rd + "/final.tsv"));
    }
}

}  // namespace
