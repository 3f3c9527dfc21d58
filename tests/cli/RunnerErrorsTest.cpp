// What the runner refuses and how it says so: a wrong command, argument,
// file or option, and a write that fails, each named with its line and
// leaving nothing half-written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "cli/RunnerCommands.h"

#include "RunnerTestSupport.h"

namespace {

using runnertest::Runner;

// Each case starts its own runner and compares the whole of standard error, so a second message or
// a changed word fails it just as a missing one does. The wanted status is 1, the one for a
// command that fails, where a bad command line gives 2.
TEST_F(Runner, CommandErrorsNameTheirLine)
{
    writeFile(path("script"), "multiple 2\n# fine so far\n\nset lambda 2\nstate\n");
    // The NUL is added as a one-character string because inside a plain literal it would end the
    // text there. The part before it, path("w"), is a usable file name by itself, which the check
    // after the loop relies on.
    writeFile(path("nul-script"), "single\nwav 0.1 0.2 0.3 " + path("w") + std::string(1, '\0') + "x.wav\n");
    writeFile(path("read-only"), "keep");
    chmod(path("read-only").c_str(), 0444);
    // Nothing ever reads this pipe. A plain open for writing would wait for a reader, so the trace
    // case can only end if the runner refuses the path without such an open.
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

    // A name cut at its NUL byte would have created this file. The read-only file must likewise
    // keep its old content after the refused wav.
    EXPECT_FALSE(std::filesystem::exists(path("w")));
    EXPECT_EQ(readFile(path("read-only")), "keep");

    // Output before the failing command has been written; nothing after it ran.
    const Result partial = run({"-e", "state", "-e", "bogus", "-e", "state"});
    // A state command prints one line, so exactly one line end means that the first ran and the
    // one after the failure did not.
    EXPECT_EQ(std::count(partial.out.begin(), partial.out.end(), '\n'), 1);
}

// Writes that fail are failures: standard output, a save and the game log on
// a full disk, under a file-size limit and into a pipe nobody reads. Each case
// is a shell line with $SIM the runner and $D the test's folder.
TEST_F(Runner, WritesThatFailAreReportedAndFail)
{
    // A failing log gives two lines: this warning with the path and the reason, and a line ending
    // in the text below. The cases look for the pieces separately because the rest of that second
    // line is not fixed here.
    const std::string warning = "nolva-sim: warning: cannot write the game log: ";
    const std::string lost = "game log lines were not written\n";
    // Writing past ulimit -f raises SIGXFSZ and writing to a pipe without a reader raises SIGPIPE,
    // and both kill a process by default. Status 1 with a message therefore also shows that the
    // runner outlives the signal and sees the failed write.
    const struct {
        const char* name;
        // In the pipe case, opening descriptor 3 for both reading and writing keeps the shell from
        // waiting for a partner. head is then left as the only reader, and once it has taken its
        // 64 bytes and gone, later writes break.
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
        // Status 99 is kept for a disk that could not be mounted, so that it cannot be taken for
        // the runner's own 1.
        if (c.needsTmpfs) {
            // A disk of 8 KiB in a mount namespace of its own, filled but for
            // a little room.
            shell = "mkdir -p $D/disk && mount -t tmpfs -o size=8k none $D/disk || exit 99;"
                    "head -c 6000 /dev/zero >$D/disk/filler; " + shell;
            // unshare -r makes the user root inside a new user namespace, which is what allows the
            // mount, and -m keeps that mount out of the rest of the system. The whole line is
            // quoted so that the mount and the runner share one namespace.
            shell = "unshare -rm sh -c " + quote(shell);
        }
        // The variables are exported because the disk cases expand $SIM and $D in a further sh
        // started by unshare.
        const std::string command = "export SIM=" + quote(NOLVA_SIM) + " D=" + quote(dir) + "; " + shell;
        // The redirection stands outside the quoted command, so it catches the messages of
        // everything the inner shell starts, and a ulimit set inside ends with that shell.
        const int raw = std::system(("sh -c " + quote(command) + " 2>" + quote(path("err"))).c_str());
        // A shell ended by a signal has no exit status; -1 then fails the check for 1 below.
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
        // Looks through the test's folder and its subfolders for names that begin with ".nolva-",
        // which a failed write must not leave behind. The folder is shared by the cases, so a
        // leftover is reported again in the later ones. Comparing lists rather than counts makes a
        // failure print the paths.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().filename().string().rfind(".nolva-", 0) == 0)
                left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// Values at the edge of what is accepted must work and leave the expected state; values just
// beyond must be refused with the exact message.
TEST_F(Runner, CommandArgumentsAtTheirBounds)
{
    // The state line before any game is played, with tabs between its fields. It also serves for
    // commands that must change nothing.
    const std::string fresh =
        "agents=20\tspeaker=-1\thearer=-1\tresult=1\taverage=1\tspeakerSymbol=0x00\thearerSymbol=0x00\t"
        "speakerPhonemes=0\thearerPhonemes=0\tchange=0\n";
    // Taken from the runner itself, as the result of three games is not written out here.
    // Comparing with it needs runs without --seed to play the same games each time.
    const std::string threeSteps = run({"-e", "step 3", "-e", "state"}).out;
    // A new population has 20 agents with indices 0 to 19, so remove-agent 20 is the first index
    // past the end and 5000 the largest one allowed.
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

    // 2147483648 is one more than the largest 32-bit signed integer. 1e999 is too large for a
    // double and must be refused like the word x, not taken as infinity.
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
    // Two of the refused wav commands name this path and fail on a number, so the arguments must
    // be checked before the file is made.
    EXPECT_FALSE(std::filesystem::exists(path("x.wav")));
}

// Every row of the command table is what --help shows and what a wrong word
// count is told, so a command added as one row gets both.
TEST_F(Runner, EveryCommandHasItsHelpAndItsUsage)
{
    const std::string help = run({"--help"}).out;
    // The loop walks the table compiled into the test, so a new row is covered without a change
    // here.
    for (const RunnerCommand& command : runnerCommands()) {
        // The line end and two blanks in front tie the match to the start of a help entry, so a
        // mention inside other text does not count.
        const std::size_t at = help.find("\n  " + std::string(command.usage));
        ASSERT_NE(at, std::string::npos) << command.name;
        // Its help two blanks on, or on the next line: one blank would run the
        // two together, for a reader and for the manual page made from it.
        const std::string after = help.substr(at + 3 + std::strlen(command.usage), 2);
        // The 3 skips the line end and the two blanks that were part of the search, which leaves
        // the two characters right after the usage text.
        EXPECT_TRUE(after == "  " || after[0] == '\n') << command.name;
        EXPECT_EQ(std::string(command.usage).rfind(std::string(command.name), 0), 0u) << command.name;
        std::vector<std::string> wrongCounts;
        // The name alone has no arguments, which is too few only for a command that needs at least
        // one.
        if (command.fewestArguments > 0)
            wrongCounts.push_back(command.name);
        // The loop runs up to and including mostArguments and so adds one argument too many: with
        // a limit of 1 the line gets " 1 1". A command that takes any number has no such line.
        if (command.mostArguments != RunnerCommand::anyNumber) {
            std::string line = command.name;
            for (int k = 0; k <= command.mostArguments; ++k)
                line += " 1";
            wrongCounts.push_back(line);
        }
        // The arguments are all 1, which may not suit the command. The usage text is still
        // expected, so the count has to be checked before the values.
        for (const std::string& line : wrongCounts) {
            const Result r = run({"-e", line});
            EXPECT_EQ(r.status, 1) << line;
            EXPECT_EQ(r.err, "nolva-sim: line 1: usage: " + std::string(command.usage) + "\n") << line;
        }
    }
}

// After a double dash even "-e" is a script name, and the limit of one script still holds.
TEST_F(Runner, DoubleDashMakesTheRestScripts)
{
    writeFile(path("-e"), "state\n");
    const Result r = run({"--", path("-e")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("agents=20\t", 0), 0u) << r.out;

    // A script named like an option, in the working directory.
    const std::string command = "cd " + quote(dir) + " && " + quote(NOLVA_SIM) + " -- -e >out 2>err";
    // Here the bare word -e is passed, so only the double dash tells it from the option. The
    // output must equal that of the first run, since both play the same script.
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(path("err"));
    EXPECT_EQ(readFile(path("out")), r.out);

    // A second script is an error of the command line, hence status 2. Only the start of the
    // message is compared, so more text may follow it.
    const Result two = run({"--", path("-e"), path("-e")});
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.err.rfind("nolva-sim: only one SCRIPT may be given\n", 0), 0u) << two.err;
}

TEST_F(Runner, BadFilesAreReportedAsSuch)
{
    // The length of 10 is given because the bytes begin with NUL, and a string made from the
    // literal alone would be empty.
    writeFile(path("short"), std::string("\0\0\0\0\0\0\0\xC0\1\2", 10));
    const Result r = run({"-e", "open " + path("short")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nolva-sim: line 1: Unexpected file format.\n");
}

// Errors in the command line end with status 2 and print nothing on standard output, while help
// and version are answers and end with 0.
TEST_F(Runner, UsageErrorsHelpAndVersion)
{
    // A script that does not exist belongs here with status 2, unlike a missing file named in an
    // open command, which fails that command with 1.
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
    // NOLVA_VERSION is fixed when the test is compiled, so the test and the runner have to be
    // built with the same value.
    EXPECT_EQ(version.out, std::string("nolva-sim ") + NOLVA_VERSION + "\n");
}

}  // namespace
