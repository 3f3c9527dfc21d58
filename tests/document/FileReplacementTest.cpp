// Every file the user names is written the same way: a save, an agent dump
// and a WAV file meet the same hostile targets and must leave each as it was.

#include "DocumentTestSupport.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ByteBuilder.h"
#include "document/Nolvadoc.h"
#include "document/VowelFile.h"
#include "io/FileReplacement.h"
#include "sound/WavFile.h"

namespace {

namespace fs = std::filesystem;

// A file-size limit for the life of the object: writes past it fail with
// EFBIG instead of ending the process. Works for the superuser too, unlike
// permissions.
class FileSizeLimit {
public:
    // The limit and the signal action belong to the whole process, so anything else written while
    // the object lives falls under them too.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored before the limit drops, since its default action ends the process at
        // the first write past the limit.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        // The hard limit stays as it was, so the destructor can raise the soft one again without
        // special rights.
        rlimit small = previous;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the old limit is back before the signal can act again.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

// What is at a path, to tell that a refused write left it alone.
struct Entry {
    bool exists = false;
    // The whole st_mode, file type included, so a link or device turned into a regular file shows
    // as a difference.
    mode_t mode = 0;
    // Tells a file apart from another of the same mode and contents that was renamed over it.
    ino_t inode = 0;
    std::string linkTarget;
    std::string contents;
    bool operator==(const Entry&) const = default;
};

class Replacing : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc.OnNewDocument();
    }

    // Uses lstat, so a link is described itself and not what it points to. Contents are read just
    // for a regular file, because reading a FIFO would wait for a writer. A path that cannot be
    // looked up gives the default Entry. c_str() ends at a NUL, so for the row with a NUL in its
    // name this looks at the shortened path d/w, which must stay missing.
    static Entry entryAt(const std::string& p)
    {
        Entry e;
        struct stat info {};
        if (::lstat(p.c_str(), &info) != 0)
            return e;
        e.exists = true;
        e.mode = info.st_mode;
        e.inode = info.st_ino;
        if (S_ISLNK(info.st_mode))
            e.linkTarget = fs::read_symlink(p).string();
        if (S_ISREG(info.st_mode))
            e.contents = readFile(p);
        return e;
    }

    // The tests expect an empty list after a write, whether it worked or not. rfind from position
    // 0 matches the start of a name only, and folders below the test folder are not searched.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".nolva-", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    }

    struct Writer {
        const char* name;
        std::function<bool(CVornixDoc&, const std::string&, std::string&)> write;
    };
    // Gives the three writers one signature, so a single table of targets serves them all. The WAV
    // writer needs the simulation alone, not the document.
    static const std::vector<Writer>& writers()
    {
        static const std::vector<Writer> all = {
            {"save", [](CVornixDoc& d, const std::string& p, std::string& e) { return d.OnSaveDocument(p, e); }},
            {"dump", [](CVornixDoc& d, const std::string& p, std::string& e) { return d.writeAgentDump(p, e); }},
            {"wav", [](CVornixDoc& d, const std::string& p, std::string& e) { return writeVowelWav(d.simulation(), p, 0.2, 0.9, 0.0, e); }},
        };
        return all;
    }

    std::string log() const { return readFile(sim.log.path()); }

    // Built on the sim of the base class, which is constructed before this member and destroyed
    // after it.
    CVornixDoc doc{sim};
};

TEST_F(Replacing, OnlyAMissingPathOrARegularFileIsWritten)
{
    // Each row makes its target in the folder d and gives the path to write.
    using Make = std::string (*)(const std::string& d);
    const struct {
        const char* name;
        Make make;
        const char* error;  // empty: the write succeeds
        // The row that sets 10 bytes lets the write begin and fail partway, as the files written
        // here are all longer than that.
        rlim_t sizeLimit = RLIM_INFINITY;
    } targets[] = {
        {"fifo", [](const std::string& d) { mkfifo((d + "/f").c_str(), 0644); return d + "/f"; },
         ": not a regular file"},
        {"device", [](const std::string&) { return std::string("/dev/null"); }, ": not a regular file"},
        {"dangling link", [](const std::string& d) { fs::create_symlink(d + "/none", d + "/l"); return d + "/l"; },
         "/l: a dangling symbolic link; no file is written through a link"},
        {"link to a device", [](const std::string& d) { fs::create_symlink("/dev/null", d + "/l"); return d + "/l"; },
         "/l: a symbolic link; no file is written through a link"},
        {"link to a regular file", [](const std::string& d) { writeFile(d + "/old", "old"); fs::create_symlink(d + "/old", d + "/l"); return d + "/l"; },
         "/l: a symbolic link; no file is written through a link"},
        {"directory", [](const std::string& d) { fs::create_directory(d + "/sub"); return d + "/sub"; },
         ": Is a directory"},
        {"read-only file", [](const std::string& d) { writeFile(d + "/ro", "old"); chmod((d + "/ro").c_str(), 0444); return d + "/ro"; },
         ": file is read-only"},
        {"write past the size limit", [](const std::string& d) { writeFile(d + "/old", "old"); return d + "/old"; },
         ": File too large", 10},
        {"NUL in the name", [](const std::string& d) { return d + "/w" + std::string(1, '\0') + "x"; },
         "/w\\0x: a file name cannot contain a NUL byte"},
        {"missing file", [](const std::string& d) { return d + "/new"; }, ""},
        {"regular file", [](const std::string& d) { writeFile(d + "/old", "old"); return d + "/old"; }, ""},
    };
    for (const Writer& writer : writers()) {
        // The target is made anew for each pair of writer and row, since a successful write
        // changes what the next writer would meet.
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(writer.name) + " to " + target.name);
            const std::string p = target.make(dir);
            const Entry before = entryAt(p);
            std::string error;
            bool written = false;
            {
                // The block ends the limit right after the write, before the checks and the test's
                // own output.
                FileSizeLimit limit(target.sizeLimit);
                written = writer.write(doc, p, error);
            }
            const Entry after = entryAt(p);
            if (*target.error) {
                EXPECT_FALSE(written);
                EXPECT_NE(error.find(target.error), std::string::npos) << error;
                EXPECT_EQ(after, before);
            } else {
                EXPECT_TRUE(written) << error;
                // A missing target has no mode to keep, so the new file's mode is compared with
                // itself here.
                EXPECT_EQ(after.mode, before.exists ? before.mode : after.mode);
                const std::string contents = readFile(p);
                EXPECT_GT(contents.size(), 10u);
                EXPECT_NE(contents, "old");
            }
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
            // remove_all deletes a link and not its target, so the rows that link to /dev/null
            // leave the device alone.
            fs::remove_all(dir);
            fs::create_directory(dir);
        }
    }
    // With superuser rights, a file renamed over the target could take the place of the device
    // itself.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Replacing, AReadOnlyFileIsReplacedOnlyWhenTheUserAgrees)
{
    writeFile(path("ro"), "old");
    chmod(path("ro").c_str(), 0444);
    EXPECT_TRUE(isReadOnlyFile(path("ro")));
    EXPECT_FALSE(isReadOnlyFile(path("missing")));
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("ro"), error, ReadOnlyFile::Replace)) << error;
    // By the layout spelled out in ValuesThatCannotBeDrawnAreKeptAsTheyAre, 102 bytes come before
    // the agents and an agent without vowels takes 30, so the 20 agents of a new document give 102
    // + 20 * 30 = 702.
    EXPECT_EQ(readFile(path("ro")).size(), 702u);
    // The new file takes over mode 0444, which is why the dump below has to pass
    // ReadOnlyFile::Replace again.
    EXPECT_EQ(fs::status(path("ro")).permissions(), fs::perms(0444));
    ASSERT_TRUE(doc.writeAgentDump(path("ro"), error, ReadOnlyFile::Replace)) << error;
    EXPECT_EQ(readFile(path("ro")), std::string(20, '\n'));
}

TEST_F(Replacing, AReplacedFileKeepsOwnerGroupAndModeButNoSetIdBits)
{
    // The chmod follows the chown because a change of owner can clear the set-id bits, and the
    // test needs them present before the save.
    writeFile(path("shared"), "old");
    if (::chown(path("shared").c_str(), 1234, 2345) != 0)
        GTEST_SKIP() << "needs the right to give a file away";
    ::chmod(path("shared").c_str(), 06750);
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("shared"), error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path("shared").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 2345u);
    // The mask 07777 takes in the set-id bits: 06750 before the save must become 0750, without the
    // 06000.
    EXPECT_EQ(info.st_mode & 07777, 0750u);

    // A new file gets the usual mode, not the private one of a temporary.
    const mode_t mask = ::umask(022);
    // The umask is fixed at 022 for this save, so the expected mode does not depend on the
    // environment: 0666 without 022 is 0644.
    ASSERT_TRUE(doc.OnSaveDocument(path("fresh"), error)) << error;
    ::umask(mask);
    ASSERT_EQ(::stat(path("fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(Replacing, ANameAtTheSystemsLimitCanBeSaved)
{
    // 255 bytes is the usual Linux limit for one file name, so a temporary named by adding to the
    // target's name could not be created.
    const std::string name(255, 'n');
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path(name), error)) << error;
    ASSERT_TRUE(doc.OnSaveDocument(path(name), error)) << error;  // and replaced
    EXPECT_EQ(readFile(path(name)).size(), 702u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Replacing, TheGameLogCountsWhatItCouldNotWrite)
{
    std::vector<std::string> told;
    sim.log.setLossListener([&](const std::string& reason) { told.push_back(reason); });
    const long long lostBefore = sim.log.lostLines();
    doc.logGames = 1;
    doc.OnGamesSingle();
    {
        // The limit equals the present size of the log, so appending even one byte fails. The size
        // is read before the limit takes effect.
        FileSizeLimit limit(readFile(sim.log.path()).size());
        doc.OnGamesSingle();
        doc.OnGamesSingle();
    }
    doc.OnGamesSingle();
    // The listener refers to the local vector told, while the log lives on until TearDown, so it
    // is taken off before told goes away.
    sim.log.setLossListener(nullptr);
    EXPECT_EQ(sim.log.lostLines(), lostBefore + 2);
    const std::string reason = sim.log.path() + ": File too large";
    // The listener is called once per lost line, not once per run of failures.
    EXPECT_EQ(told, (std::vector<std::string>{reason, reason}));
    // Nothing of a lost line comes out later.
    const std::string text = log();
    // Of four games the first and the last are logged, one line each; the two in between are lost
    // for good.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// Opening what is not a regular file must neither wait for it nor read it.
// Each open runs under a guard: should it block, the guard gives the FIFO a
// writer that closes at once, so the test fails instead of hanging.
TEST_F(Replacing, OnlyARegularFileIsOpened)
{
    mkfifo(path("fifo").c_str(), 0644);
    fs::create_directory(path("folder"));
    {
        std::ofstream huge(path("huge"));
    }
    // One byte above the limit. Growing the file this way writes no data, so the test needs no 64
    // MB of contents.
    fs::resize_file(path("huge"), static_cast<std::uintmax_t>(largestVowelFileBytes) + 1);
    // A FIFO that has a writer, as an endless stream would.
    int writer = ::open(path("fifo").c_str(), O_RDWR | O_NONBLOCK);
    // Opened for reading and writing, the FIFO does not wait for a partner, and a reader would
    // then find a writer but no data.
    ASSERT_GE(writer, 0);

    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {path("fifo"), path("fifo") + ": not a regular file"},
        {"/dev/null", "/dev/null: not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"/dev/full", "/dev/full: not a regular file"},
        {path("folder"), path("folder") + ": Is a directory"},
        {path("huge"), path("huge") + ": file too large (67108865 bytes, at most 67108864)"},
        {path("a") + std::string(1, '\0') + "b", path("a") + "\\0b: a file name cannot contain a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Launched with async because a deferred task would run only at get() and could not be
        // timed. The main thread does nothing but wait, so the shared sim is not used by two
        // threads at once.
        auto opening = std::async(std::launch::async, [&] {
            CVornixDoc opened{sim};
            std::string error;
            const bool ok = opened.OnOpenDocument(c.path, error);
            return std::make_pair(ok, error);
        });
        // Closing the writer ends a blocked read of the FIFO with end of file, which lets get()
        // return. The exchange to -1 keeps the descriptor from being closed again after the loop.
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "opening did not return";
            ::close(std::exchange(writer, -1));
        }
        const auto [ok, error] = opening.get();
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
    }
    if (writer >= 0)
        ::close(writer);
}

TEST_F(Replacing, ValuesThatCannotBeDrawnAreKeptAsTheyAre)
{
    // A file whose vowels and parameters no dialog would accept opens, and a
    // save writes back exactly what was read.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Bytes b;
    // Parameters come first, then one agent with two vowels of 29 bytes (a symbol, three doubles,
    // two 16-bit values), then a count and four doubles for each vowel.
    b.f64(-2.0).f64(nan).f64(inf).f64(-inf).f64(1e308).f64(nan).u16(5).f64(0.05).u16(5);
    b.f64(inf).f64(nan).f64(-1e300).f64(0.01).f64(0.1).u16(1);
    b.u16(0xFFFE).u16(1).f64(nan).u16(0).u16(0).f64(inf).u16(1);
    b.u16(2).u8('s').f64(nan).f64(inf).f64(-inf).u16(1).u16(1);
    b.u8('t').f64(1e308).f64(-1e308).f64(5e-324).u16(0).u16(0);
    b.u16(2).f64(nan).f64(inf).f64(-inf).f64(1e308).f64(-0.0).f64(1e-308).f64(nan).f64(inf);
    writeFile(path("odd"), b.data);
    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument(path("odd"), error)) << error;
    ASSERT_TRUE(doc.OnSaveDocument(path("again"), error)) << error;
    // Bytes are compared because values would not do: a NaN is unequal to itself, and -0.0 equals
    // 0.0 although its sign bit differs.
    EXPECT_EQ(readFile(path("again")), b.data);
}

}  // namespace
