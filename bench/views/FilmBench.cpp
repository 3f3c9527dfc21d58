// A film for a slide: 20 000 games with a frame every 100 games (201 frames),
// drawn offscreen and encoded as MP4 (H.264) at 960 x 540 by ffmpeg. The
// games are played once, outside the timing; what is timed is drawing and
// encoding. The film's size is reported in MB.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "model/Simulation.h"
#include "views/FilmRenderer.h"

namespace {

std::vector<FilmSnapshot> playRun()
{
    Simulation sim;
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    std::vector<FilmSnapshot> snapshots{takeFilmSnapshot(doc)};
    long long since = 0;
    doc.batchProgress = [&](int, int) {
        if (++since == 100) {
            since = 0;
            snapshots.push_back(takeFilmSnapshot(doc));
        }
    };
    sim.params.numberOfCycles = 20000;
    doc.OnGamesMultiple();
    return snapshots;
}

void BM_Film20000GamesEvery100(benchmark::State& state)
{
    if (FilmEncoder::ffmpegProgram().isEmpty()) {
        state.SkipWithError("ffmpeg is missing");
        return;
    }
    const std::vector<FilmSnapshot> snapshots = playRun();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.mp4"));
    const FilmOptions options;
    for (auto _ : state) {
        FilmEncoder encoder;
        QString error;
        bool ok = encoder.start(path, options, error);
        for (const FilmSnapshot& s : snapshots)
            ok = ok && encoder.addFrame(drawFilmFrame(s, options), error);
        ok = ok && encoder.finish(error);
        if (!ok) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["frames"] = static_cast<double>(snapshots.size());
    state.counters["film_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_Film20000GamesEvery100)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen: the film needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
