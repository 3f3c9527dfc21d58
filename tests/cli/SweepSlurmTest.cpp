// nolva-sweep on Slurm, with stand-ins for its commands: jobs that wait
// for the test, a controller that fails now and then, an array limit.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/MeasureTable.h"

#include "SweepHardeningSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Puts fake Slurm commands ahead on the PATH. They share one state directory: queue/ holds a
// marker per live task, hold keeps tasks waiting, sbatch.log lists accepted submissions, and
// max_array and squeue_failures steer refusals and errors.
class SweepOnFakeSlurm : public SweepHardening {
protected:
    void SetUp() override
    {
        SweepHardening::SetUp();
        fs::create_directories(path("bin"));
        fs::create_directories(path("slurm-state/queue"));
        const std::string state = path("slurm-state");
        // An array such as 0-2,5 becomes tasks 0, 1, 2 and 5, refused if the highest reaches the
        // limit. The first accepted job is 101. Each task runs in a session of its own, so sbatch
        // returns at once, and removes its marker when its script ends.
        install("sbatch", R"(#!/usr/bin/python3
import os, subprocess, sys
state = os.environ['FAKE_SLURM']
args = sys.argv[1:]
ranges = [a.split('=', 1)[1] for a in args if a.startswith('--array=')][0]
output = [a.split('=', 1)[1] for a in args if a.startswith('--output=')][0]
tasks = []
for part in ranges.split(','):
    first, _, last = part.partition('-')
    tasks += range(int(first), int(last or first) + 1)
limit = int(open(state + '/max_array').read()) if os.path.exists(state + '/max_array') else 1001
if max(tasks) >= limit:
    sys.exit('sbatch: error: Batch job submission failed: Invalid job array specification')
with open(state + '/sbatch.log', 'a') as log:
    log.write(' '.join(args) + '\n')
job = str(100 + sum(1 for _ in open(state + '/sbatch.log')))
for t in tasks:
    marker = '%s/queue/%s_%d' % (state, job, t)
    open(marker, 'w').close()
    subprocess.Popen(['sh', '-c', 'while [ -e "$2" ]; do sleep 0.02; done; sh "$0"; rm -f "$1"',
                      args[-1], marker, state + '/hold'],
                     env=dict(os.environ, SLURM_ARRAY_TASK_ID=str(t), SLURM_ARRAY_JOB_ID=job),
                     stdout=open(output, 'w'), stderr=subprocess.STDOUT, start_new_session=True)
print(job)
)");
        // Prints job and task number for each marker left. While squeue_failures is above 0, a
        // call lowers it by one and fails, and the last failing call also removes hold.
        install("squeue", R"(#!/bin/sh
state=$FAKE_SLURM
failures=$(cat "$state/squeue_failures" 2>/dev/null || echo 0)
if [ "$failures" -gt 0 ]; then
  echo $((failures - 1)) > "$state/squeue_failures"
  [ "$failures" -eq 1 ] && rm -f "$state/hold"
  echo 'squeue: error: slurm_load_jobs error: Socket timed out on send/recv operation' >&2
  exit 1
fi
for m in "$state"/queue/*_*; do [ -e "$m" ] && basename "$m" | tr _ ' '; done
exit 0
)");
        // Falls back on 1001 as the fake sbatch does, so the limit the sweep reads and the one it
        // meets agree.
        install("scontrol", "#!/bin/sh\necho \"MaxArraySize            = $(cat \"$FAKE_SLURM/max_array\" 2>/dev/null "
                            "|| echo 1001)\"\n");
        install("scancel", "#!/bin/sh\nrm -f \"$FAKE_SLURM\"/queue/\"$1\"_*\n");
        environment = {"FAKE_SLURM=" + state, "PATH=" + path("bin") + ":" + std::getenv("PATH")};
    }

    // Waiting tasks loop for as long as hold exists, so it goes first. The queue must then drain
    // before the base class tears down, or tasks would still be writing into the scratch
    // directory.
    void TearDown() override
    {
        fs::remove(path("slurm-state/hold"));
        waitFor([&] { return fs::is_empty(path("slurm-state/queue")); }, 20s);
        SweepHardening::TearDown();
    }

    void install(const std::string& name, const std::string& text)
    {
        writeFile(path("bin/" + name), text);
        fs::permissions(path("bin/" + name), fs::perms::owner_all);
    }

    // Turns the list that launch() takes into a prefix for a shell command. Only the value is
    // quoted, because a shell does not take a word with a quoted name as an assignment.
    std::string env() const
    {
        std::string line;
        for (const std::string& e : environment)
            line += e.substr(0, e.find('=') + 1) + quote(e.substr(e.find('=') + 1)) + " ";
        return line;
    }

    // The fake sbatch logs one line per accepted submission and none for a refused one.
    std::size_t submissions() { return readTable(path("slurm-state/sbatch.log")).size(); }

    std::vector<std::string> environment;
};

TEST_F(SweepOnFakeSlurm, ARerunSubmitsNothingThatALiveJobHolds)
{
    writeFile(path("slurm-state/hold"), "");
    const Result submitted = sweep({path("two.toml"), "-o", path("a"), "--engine", "slurm", "--no-wait"}, env());
    ASSERT_EQ(submitted.status, 0) << submitted.err;
    EXPECT_EQ(submissions(), 1u);

    // Launched in the background because the rerun has to be waiting on the earlier job when the
    // test removes hold.
    const pid_t rerun = launch({path("two.toml"), "-o", path("a"), "--engine", "slurm"}, environment, path("re.err"));
    EXPECT_TRUE(waitFor([&] { return readFile(path("re.err")).find("held by earlier jobs") != std::string::npos; }))
        << readFile(path("re.err"));
    fs::remove(path("slurm-state/hold"));
    EXPECT_EQ(exitOf(rerun), 0) << readFile(path("re.err"));
    EXPECT_EQ(submissions(), 1u) << readFile(path("slurm-state/sbatch.log"));
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked").size(), 2u);
}

TEST_F(SweepOnFakeSlurm, SqueueIsAskedAgainBeforeRunsAreGivenUp)
{
    // The jobs wait until squeue has failed twice.
    writeFile(path("slurm-state/hold"), "");
    // Traced: the first call leaves 1 and fails, the second leaves 0, releases the jobs and fails,
    // the third answers. A sweep that gave up after one error would never see its runs finish.
    writeFile(path("slurm-state/squeue_failures"), "2");
    const Result r = sweep({path("two.toml"), "-o", path("a"), "--engine", "slurm"}, env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 of 2 runs finished"), std::string::npos) << r.err;
}

TEST_F(SweepOnFakeSlurm, TooManyArrayTasksAreRefusedWithAHint)
{
    // With a limit of 4 the highest index is 3. Nine runs in chunks of 2 need five tasks, too many
    // even when counted from 0, while chunks of 3 need three, hence the hint.
    writeFile(path("slurm-state/max_array"), "4");
    writeFile(path("many.toml"), "games = 10\nseeds = 9\n");
    const Result r = sweep({path("many.toml"), "-o", path("a"), "--engine", "slurm"}, env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("use --chunk 3"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("slurm-state/sbatch.log")));
    // Follows the hint in the same directory, so the refused attempt must have left nothing there
    // that blocks a new one.
    const Result chunked = sweep({path("many.toml"), "-o", path("a"), "--engine", "slurm", "--chunk", "3"}, env());
    EXPECT_EQ(chunked.status, 0) << chunked.err;
}

}  // namespace
