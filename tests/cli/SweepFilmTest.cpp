// nolva-sweep plot DIR RUN-ID --film: the run played again from its script
// and seed gives a film with a frame at every measurement of the run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CliTestSupport.h"

namespace {

class SweepFilm : public ScratchDirectoryTest {};

TEST_F(SweepFilm, PlaysTheRunAgainAsAFilmWithAFrameAtEveryMeasurement)
{
#ifndef NOLVA_PLOT
    GTEST_SKIP() << "nolva-plot is not built (no GUI libraries)";
#else
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are needed (the ffmpeg package)";
    writeFile(path("tiny.toml"), "games = 1500\nmeasure_every = 100\nseeds = 1\n");
    const std::string results = path("results 'one'");
    Result r = shell(quote(NOLVA_SWEEP) + " " + quote(path("tiny.toml")) + " -o " + quote(results) + " -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell(quote(NOLVA_SWEEP) + " plot " + quote(results) + " p1-s1 --film");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string film = results + "/plots/film_p1-s1.mp4";
    EXPECT_EQ(r.out, film + "\n");
    r = shell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames,width,height -of csv=p=0 " +
              quote(film));
    EXPECT_EQ(r.out, "960,540,16\n");  // games 0, 100, ..., 1500

    // A run that does not exist, and a misspelt option.
    r = shell(quote(NOLVA_SWEEP) + " plot " + quote(results) + " s9 --film");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nolva-plot: " + results + ": no run 's9'\n");
    r = shell(quote(NOLVA_SWEEP) + " plot " + quote(results) + " p1-s1 --flim");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--flim'"), std::string::npos) << r.err;
#endif
}

}  // namespace
