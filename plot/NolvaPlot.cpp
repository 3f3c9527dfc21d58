// nolva-plot DIR [RUN-ID]: draws a sweep's results as SVG, PNG or PDF pictures in
// DIR/plots, offscreen, so that a cluster node without a display can draw
// them. nolva-sweep's `plot` command runs it; the sweep itself links no GUI.
//
//   system_size_<parameter>   system size against each varied parameter:
//                             mean over seeds, a band of one standard
//                             deviation, and every run as a dot
//   success_over_games        success against games, one line per
//   vowels_over_games         combination of the varied values, band over seeds
//                             (the success is the runs' success_share, the
//                             share of the games since the row before; an
//                             older trace's average_success otherwise)
//   vowels_<run-id>           the final vowels of one run in the F2'/F1 plane,
//                             with the symbols of its categories
//   typology_*                the runs' vowel systems beside the world's
//                             languages (plot/TypologyPlots.cpp)
//
// This file reads the command line; plot/SweepTables reads and checks the
// tables, plot/SweepPlots draws the pictures from them out of the pieces in
// plot/ChartParts.

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Experiment.h"
#include "cli/SweepDirectory.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"
#include "plot/FilmCommand.h"
#include "plot/PictureFiles.h"
#include "plot/SweepPlots.h"
#include "plot/SweepTables.h"
#include "plot/TypologyPlots.h"
#include "plot/VariedValues.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

const char* const usageText =
    "Usage: nolva-plot DIR [RUN-ID]\n"
    "  or:  nolva-plot DIR RUN-ID --film [--fps N] [--size WxH] [--whole]\n"
    "  or:  nolva-plot film SNAPSHOTS OUT.mp4|OUT.gif [--fps N] [--size WxH] [--whole]\n"
    "Draws the results of the sweep in DIR as SVG and PNG pictures in DIR/plots:\n"
    "the system size against each varied parameter, success and vowels per agent\n"
    "against games, and the final vowels of run RUN-ID (default: the first\n"
    "finished run). It draws offscreen and needs no display; 'nolva-sweep plot'\n"
    "runs it. With --film it plays run RUN-ID again and draws its vowels over the\n"
    "games as DIR/plots/film_RUN-ID.mp4. 'film' draws a file of snapshots that\n"
    "nolva-sim's film command wrote (MP4, or an animated GIF for a .gif name).\n"
    "A varied column of start files is drawn as categories in the experiment's\n"
    "order, each named by its file.\n"
    "\n"
    "Options:\n"
    "  --x NAME      only the picture with parameter NAME on the axis\n"
    "  --by NAME     one series per value of parameter NAME (the other varied\n"
    "                parameters pooled), instead of one per combination\n"
    "  --format LIST the files of each picture: svg, png, pdf, separated by\n"
    "                commas (default svg,png; pdf for a paper)\n"
    "  --dpi N       the PNG's resolution (default 96; 300 for print)\n"
    "  --size WxH    the pictures' size in mm (default 254x159)\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n";

// The offscreen platform's notes about window hints and the runtime
// directory say nothing about the pictures; real problems still show.
void quietNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || message.contains("propagateSizeHints") ||
        message.contains("XDG_RUNTIME_DIR"))
        return;
    std::fprintf(stderr, "%s: %s\n", programName, message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawing needs no display: a cluster node has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietNotes);
    ignoreWriteSignals();
    // Text only: before any application object, so it works anywhere.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", programName, NOLVA_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "film") == 0) {
        QApplication app(argc, argv);
        return filmCommand(argc - 2, argv + 2);
    }
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--film") == 0; })) {
        QApplication app(argc, argv);
        return sweepFilmCommand(argc - 1, argv + 1);
    }
    // DIR [RUN-ID] [--x NAME] [--by NAME] [--format LIST] [--dpi N] [--size WxH]
    std::vector<std::string> positional;
    std::string onAxis, bySeries;
    const auto usage = [&](const std::string& why) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", programName, why.c_str(),
                     programName);
        return 2;
    };
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--x" || a == "--by" || a == "--dpi" || a == "--size" || a == "--format") {
            if (k + 1 >= argc)
                return usage("option '" + a + "' needs a value");
            const std::string value = argv[++k];
            if (a == "--x")
                onAxis = snakeCase(value);
            else if (a == "--by")
                bySeries = snakeCase(value);
            else if (!setPictureOption(a, value))
                return usage("option '" + a + "': '" + printableText(value, 40) + "' is not " +
                             (a == "--dpi"      ? "a resolution from 24 to 1200 dots per inch"
                              : a == "--format" ? "a list of formats from svg, png and pdf, such as svg,pdf"
                                                : "a size WIDTHxHEIGHT in mm, each from 20 to 2000"));
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unknown option '" + printableText(a, 40) + "'");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return usage("usage: nolva-plot DIR [RUN-ID] [--x NAME] [--by NAME] [--format LIST] [--dpi N] [--size WxH]");

    // Every input is read and checked before the first picture is drawn.
    SweepDirectory sweep(fs::absolute(positional[0]).lexically_normal().string());
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    SweepData data;
    data.columns = list.columns;
    for (const std::string& chosen : {onAxis, bySeries})
        if (!chosen.empty() && std::find(data.columns.begin(), data.columns.end(), chosen) == data.columns.end())
            fatal("'" + printableText(chosen, 40) + "' is not a varied parameter of this sweep");
    if (!onAxis.empty() && onAxis == bySeries)
        fatal("--x and --by name the same parameter");
    data.only = onAxis;
    data.by = bySeries;
    for (std::size_t k = 0; k < data.columns.size(); ++k) {
        const std::string& column = data.columns[k];
        if (!plainColumnName(column))
            fatal(printablePath(sweep.path()) + "/runs.tsv: column '" + printableText(column, 40) +
                  "' is not a parameter's column");
        std::vector<std::string> cells;
        cells.reserve(list.runs.size());
        for (const RunEntry& run : list.runs)
            cells.push_back(run.values[k]);
        data.varied.emplace_back(column, cells);
        // A parameter's column holds numbers; only other columns (the start
        // files) may hold text, so a damaged number is not drawn as a name.
        if (data.varied.back().isText() && isParameterColumn(column))
            for (const std::string& cell : cells) {
                double value = 0.0;
                if (!readTsvNumber(cell, value) || !std::isfinite(value))
                    fatal(printablePath(sweep.path()) + "/runs.tsv: " + column + ": '" + printableText(cell, 40) +
                          "' is not a parameter's value");
            }
    }
    readFinal(sweep.path() + "/final.tsv", data);
    if (data.finalRows == 0)
        fatal(printablePath(sweep.path()) + ": no finished runs to draw (try 'nolva-sweep collect " +
              printablePath(sweep.path()) + "')");
    readTrace(sweep.path() + "/trace.tsv", data);

    const std::string wanted = positional.size() == 2 ? positional[1] : data.firstRun;
    const RunEntry* chosen = nullptr;
    for (const RunEntry& run : list.runs)
        if (run.id == wanted)
            chosen = &run;
    if (!chosen || !sweep.isFinished(wanted))
        fatal(printablePath(sweep.path()) + ": no finished run '" + printableText(wanted, 80) + "'");
    for (std::size_t k = 0; k < chosen->values.size(); ++k) {
        double value = 0.0;
        if (!data.varied[k].isText() && (!readTsvNumber(chosen->values[k], value) || !std::isfinite(value)))
            fatal(printablePath(sweep.path()) + "/runs.tsv: run " + chosen->id + ": '" +
                  printableText(chosen->values[k], 40) + "' is not a parameter's value");
    }
    RunPicture run;
    readRun(sweep, *chosen, run);

    const std::string dir = sweep.path() + "/plots";
    if (!preparePictureFolder(dir, error))
        fatal(error);
    QApplication app(argc, argv);
    std::vector<std::string> written;
    std::string failures;
    bool ok = plotSystemSize(data, dir, written, failures);
    ok = plotOverGames(data, dir, written, failures) && ok;
    std::string why;
    if (!plotVowels(run, data.varied, dir, written, why)) {
        failures += (failures.empty() ? "" : "\n") + why;
        ok = false;
    }
    // A sweep merged before typology.tsv existed simply has no such pictures;
    // when they fail, the others are still listed.
    if (fs::exists(sweep.path() + "/typology.tsv") && !plotTypology(sweep.path(), dir, written, why, data.by)) {
        failures += (failures.empty() ? "" : "\n") + why;
        ok = false;
    }
    for (const std::string& path : written)
        std::printf("%s\n", printableText(path, 4096).c_str());
    if (!failures.empty()) {
        std::size_t start = 0;
        while (start <= failures.size()) {
            const std::size_t end = std::min(failures.find('\n', start), failures.size());
            std::fprintf(stderr, "%s: %s\n", programName, failures.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
}

