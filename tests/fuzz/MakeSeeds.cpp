// Writes the seeds of the fuzz targets whose inputs the document writes:
// DIR/vowelfile, DIR/checkpoint and DIR/film, each a few files the program
// saves (a new population, one that has played, aged, been born and died,
// one cut down to a single agent), plus an older-layout population file and
// one mixing both record layouts, as the program reads them, and each
// checkpoint as the earlier releases wrote it too.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ByteBuilder.h"
#include "document/Checkpoint.h"
#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "tests/support/KeepAgents.h"

namespace {

bool write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A checkpoint as the earlier releases wrote it (version 1): the same bytes
// without madeBy and the checksum.
std::string firstVersion(const std::string& current)
{
    const std::size_t versionAt = sizeof checkpointMagic, madeByAt = versionAt + 4;
    std::uint32_t madeBy = 0;
    for (int i = 3; i >= 0; --i)
        madeBy = madeBy << 8 | static_cast<unsigned char>(current[madeByAt + static_cast<std::size_t>(i)]);
    std::string old = current.substr(0, current.size() - 8);
    old.erase(madeByAt, 4 + madeBy);
    old.replace(versionAt, 4, std::string("\x01\0\0\0", 4));
    return old;
}

bool save(CVornixDoc& doc, const std::string& dir, const std::string& name)
{
    std::string error;
    if (!doc.OnSaveDocument(dir + "/vowelfile/" + name, error) ||
        !doc.OnSaveCheckpoint(dir + "/checkpoint/" + name, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return write(dir + "/checkpoint/version-1-" + name, firstVersion(writeCheckpoint(doc.checkpoint())));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const char* target : {"vowelfile", "checkpoint", "film"})
        std::filesystem::create_directories(dir + "/" + target);
    bool ok = true;

    Simulation sim;
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    ok &= save(doc, dir, "new");
    std::string film = filmFileHeader() + encodeFilmSnapshot(takeFilmSnapshot(doc));

    // A population that has played, aged, been born and died.
    sim.params.speedOfAging = 0.05;
    sim.params.chanceOfNewAgent = 0.02;
    sim.params.chanceOfDying = 0.01;
    sim.params.numberOfCycles = 400;
    doc.OnGamesMultiple();
    keepFirstAgents(doc, 6);
    ok &= save(doc, dir, "played");
    film += encodeFilmSnapshot(takeFilmSnapshot(doc));
    ok &= write(dir + "/film/played", film);
    // A run stopped while it wrote its last snapshot.
    ok &= write(dir + "/film/cut-off", film.substr(0, film.size() - 5));

    // Removals leave the last game's speaker and hearer behind.
    doc.playOneGame();
    while (doc.population().getCount() > 1)
        doc.removeAgent(0);
    ok &= save(doc, dir, "one-agent");
    // A checkpoint that says which step kept it, as the runner's do.
    CheckpointContents kept = doc.checkpoint();
    kept.madeBy = "step 2 of script.txt";
    ok &= write(dir + "/checkpoint/made-by", writeCheckpoint(kept));

    // The older layout: no file marker, no ageing parameters, and agent
    // records without marker, age and step size; the second agent uses the
    // current record layout.
    Bytes old;
    old.f64(0.6).u16(5).f64(0.05).u16(5).f64(0.03).f64(0.0).f64(0.1).f64(0.01).f64(0.1);
    old.u16(2);
    old.u16(0).u16(0).f64(0.25).u16(1);
    old.u16(1).u8('s').f64(0.2).f64(0.8).f64(0.1).u16(3).u16(3);
    old.u16(1).f64(300.0).f64(2200.0).f64(2900.0).f64(3500.0);
    old.u16(0xFFFE).u16(4).f64(0.03).u16(0).u16(0).f64(0.5).u16(0).u16(0).u16(0);
    ok &= write(dir + "/vowelfile/older-layout", old.data);
    return ok ? 0 : 1;
}
