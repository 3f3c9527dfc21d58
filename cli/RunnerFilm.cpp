#include "cli/RunnerFilm.h"

#include <string>
#include <unistd.h>

#include "document/FieldParser.h"
#include "document/FilmSnapshots.h"
#include "io/FileReplacement.h"

// Appended to like a trace: a regular file only (a FIFO must not hold the
// run), empty or already a snapshot file.
CommandResult Runner::startFilm(const std::string& path, int every)
{
    film.stop();
    film.takeError();
    if (auto refusal = film.open(path, AppendedFile::Units::Snapshots))
        return refusal;
    const bool empty = film.size() == 0;
    if (!empty) {
        std::string header(16, '\0');
        if (::pread(film.descriptor(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
            !isFilmFileHeader(header)) {
            film.stop();
            return printablePath(path) + ": holds something other than film snapshots";
        }
    }
    if (auto refusal = film.lock())
        return refusal;
    film.every = every;
    seenGames = doc->gamesPlayed;
    if (followingEarlier)
        if (auto failure = film.follow(doc->gamesPlayed, removeToStartAgain()))
            return failure;
    if (empty)
        film.write(filmFileHeader());
    // The film starts with the population as it is now.
    film.write(encodeFilmSnapshot(takeFilmSnapshot(*doc)));
    return traceError();
}

CommandResult filmCommand(Runner& runner, const CommandCall& call)
{
    if (call.arguments() == 1 && call.argument(0) == "off") {
        runner.stopFilm();
        return runner.traceError();
    }
    std::string path;
    int every = 0;
    if (auto error = call.pathAndEvery(path, every))
        return error;
    return runner.startFilm(path, every);
}
