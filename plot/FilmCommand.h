#pragma once

// nolva-plot film SNAPSHOTS OUT [--fps N] [--size WxH] [--whole]: draws a
// file of film snapshots (nolva-sim's film command) as an MP4, or an
// animated GIF when OUT ends in .gif. Gives the exit status.
int filmCommand(int argc, char** argv);

// nolva-plot DIR RUN-ID --film [--fps N] [--size WxH] [--whole] (the words
// after the program's name): plays the run again from its own script and
// seed with a snapshot at every row of its trace, and draws
// DIR/plots/film_RUN-ID.mp4.
int sweepFilmCommand(int argc, char** argv);
