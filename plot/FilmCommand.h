#pragma once

// nolva-plot film SNAPSHOTS OUT [--fps N] [--size WxH] [--whole]: draws a
// file of film snapshots (nolva-sim's film command) as an MP4, or an
// animated GIF when OUT ends in .gif. Gives the exit status.
int filmCommand(int argc, char** argv);

// nolva-plot DIR RUN-ID --film: plays the run again from its script and seed
// with a snapshot every measure interval, and draws DIR/plots/film_RUN-ID.mp4.
int sweepFilmCommand(const char* programPath, const char* sweepDir, const char* runId);
