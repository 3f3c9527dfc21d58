#pragma once

// A simulation's film for Python, as the runner's `film PATH EVERY` makes
// it: a snapshot of every agent's vowels when it starts and every `every`
// games after, appended to a file that one process at a time holds.

#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "cli/RunnerOutput.h"
#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "io/FileReplacement.h"

class PlayFilm {
public:
    // A message when the file cannot be the film (as the runner's).
    std::optional<std::string> start(const std::string& path, long long every, const CVornixDoc& doc)
    {
        stop();
        auto file = std::make_unique<AppendedFile>();
        if (auto refusal = file->open(path, AppendedFile::Units::Snapshots))
            return refusal;
        const bool empty = file->size() == 0;
        if (!empty) {
            std::string header(16, '\0');
            if (::pread(file->descriptor(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
                !isFilmFileHeader(header))
                return printablePath(path) + ": holds something other than film snapshots";
        }
        if (auto refusal = file->lock())
            return refusal;
        file->every = every;
        if (empty)
            file->write(filmFileHeader());
        // The film starts with the population as it is now.
        file->write(encodeFilmSnapshot(takeFilmSnapshot(doc)));
        seenGames = doc.gamesPlayed;
        film = std::move(file);
        return failure();
    }

    void stop() { film.reset(); }
    bool isOn() const { return film != nullptr; }

    // After every game step, without the interpreter: a snapshot when due.
    void afterGame(const CVornixDoc& doc)
    {
        if (!film || doc.gamesPlayed == seenGames)
            return;
        seenGames = doc.gamesPlayed;
        if (++film->since >= film->every) {
            film->since = 0;
            film->write(encodeFilmSnapshot(takeFilmSnapshot(doc)));
        }
    }

    // Why the film stopped, once; a stopped film is off.
    std::optional<std::string> failure()
    {
        if (!film)
            return std::nullopt;
        std::string error = film->takeError();
        if (error.empty())
            return std::nullopt;
        film.reset();
        return error;
    }

private:
    std::unique_ptr<AppendedFile> film;
    long long seenGames = 0;
};
