/*
 * Keeps a film of the population by appending snapshots to a file while games run. The command
 * opens and checks the file, writes one snapshot at once, then hands the runner a follower that
 * counts calls and appends again when the count is reached. The follower shares ownership of the
 * open file, so the descriptor lives as long as the follower does.
 */
#include "cli/RunnerFilm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "document/FieldParser.h"
#include "document/FilmSnapshots.h"
#include "io/FileReplacement.h"

namespace {

// An open snapshot file; closed when the film stops.
struct FilmFile {
    int fd = -1;
    std::string path;
    long long every = 1;
    long long sinceSnapshot = 0;

    ~FilmFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    std::optional<std::string> append(const std::string& bytes) const
    {
        if (const int failure = writeAll(fd, bytes))
            return pathError(path, failure);
        return std::nullopt;
    }
};

// Appended to like a trace: a regular file only (a FIFO must not hold the
// run), empty or already a snapshot file.
std::optional<std::string> openFilm(const std::string& path, FilmFile& film)
{
    std::string refusal;
    if (!checkPathBytes(path, refusal))
        return refusal;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return printablePath(path) + ": not a regular file";
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return pathError(path, errno);
    // Handed over before the remaining checks, so that FilmFile's destructor closes the descriptor
    // on the refusals below too.
    film.fd = fd;
    film.path = path;
    // Asked again of the descriptor, because the path may have changed since stat.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return printablePath(path) + ": not a regular file";
    if (status.st_size == 0)
        return film.append(filmFileHeader());
    // A file shorter than 16 bytes gives a short read and is refused like a wrong header.
    std::string header(16, '\0');
    if (::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        !isFilmFileHeader(header))
        return printablePath(path) + ": holds something other than film snapshots";
    return std::nullopt;
}

}  // namespace

CommandResult filmCommand(Runner& runner, const CommandCall& call)
{
    // Only the lone word counts: "off 5" goes on to be read as a path and an interval.
    if (call.arguments() == 1 && call.argument(0) == "off") {
        runner.setGameFollower(nullptr);
        return runner.traceError();
    }
    std::string path;
    int every = 0;
    if (auto error = call.pathAndEvery(path, every))
        return error;
    // A failure after this point leaves no film running; bad arguments above leave the earlier one
    // in place.
    runner.setGameFollower(nullptr);  // a film running before ends first
    auto film = std::make_shared<FilmFile>();
    if (std::optional<std::string> failure = openFilm(path, *film))
        return failure;
    film->every = every;
    // The film starts with the population as it is now.
    if (std::optional<std::string> failure = film->append(encodeFilmSnapshot(takeFilmSnapshot(runner.document()))))
        return failure;
    runner.setGameFollower([film](const CVornixDoc& doc) -> std::optional<std::string> {
        // With every = 3, two calls only count; the third resets the count and appends.
        if (++film->sinceSnapshot < film->every)
            return std::nullopt;
        film->sinceSnapshot = 0;
        return film->append(encodeFilmSnapshot(takeFilmSnapshot(doc)));
    });
    return std::nullopt;
}
