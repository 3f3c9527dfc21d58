// A document window on its own, for looking at the views and clicking them
// under a real X server: makes a new document, plays some games, shows the
// window and tells where to click to open a vowel's information.
//
//   nolva-window-demo [--games N]
//
// Prints one line "click X Y" (screen coordinates of a vowel in the
// bottom-right plot) and one line "expect agent=.. phoneme=.. ..." with what
// its dialog has to show; when a dialog opens, a line "shown ..." with what
// its fields do show.
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>

#include "app/PhonInfo.h"
#include "model/Simulation.h"
#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Synthesiser.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#ifdef NOLVA_HAVE_AUDIO
#include "sound/PortAudioOutput.h"
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption gamesOption("games", "Number of single games to play first.", "N", "300");
    parser.addOption(gamesOption);
    parser.process(app);
    const int games = parser.value(gamesOption).toInt();

#ifdef NOLVA_HAVE_AUDIO
    auto output = std::make_unique<PortAudioOutput>([](const std::string& message) {
        QMessageBox::warning(nullptr, QStringLiteral("Audio Error"),
                             QString::fromStdString(message));
    });
    setAudioOutput(output.get());
#endif

    Simulation sim;
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    doc.soundOn = 0;  // a few hundred games in silence
    for (int i = 0; i < games; ++i)
        doc.OnGamesSingle();

    setPhonemeInspector(&CPhonInfo::inspect);
    CPhonInfo::modalHook = [](CPhonInfo& dialog) {
        auto text = [&](int id) { return dialog.field(id)->text().toLatin1(); };
        std::printf("shown agent=%s phoneme=%s use=%s success=%s position=%s height=%s "
                    "rounding=%s\n",
                    text(1023).constData(), text(1024).constData(), text(1025).constData(),
                    text(1026).constData(), text(1028).constData(), text(1029).constData(),
                    text(1030).constData());
        std::fflush(stdout);
        return dialog.exec();
    };

    CChildFrame frame(&doc);
    frame.setWindowTitle(QStringLiteral("Nolva window demo"));
    frame.move(0, 0);
    frame.show();

    // Once the window is up: where a vowel of the bottom-right plot lies.
    QTimer::singleShot(300, &frame, [&] {
        CVornixView* view = frame.bottomVowelView();
        int first = 0;
        int end = 0;
        view->coveredAgents(first, end);
        for (int i = first; i < end; ++i) {
            const Agent& agent = doc.population().at(i);
            if (agent.phonemeCount() == 0)
                continue;
            const FormantVector& f = agent.formants.at(0);
            int x = 0;
            int y = 0;
            view->plotFrame().markerPoint(barkF2Prime(f), barkF1(f), x, y);
            // The middle of the letter, right of and below its point.
            const QPointF device = view->logicalToDevice(QPointF(x + 8, y - 12));
            const QPoint screen = view->mapToGlobal(device.toPoint());
            double wx = 0.0;
            double wy = 0.0;
            const QPointF logical = view->deviceToLogical(QPointF(device.toPoint()));
            view->plotFrame().deviceToWorld(logical.x(), logical.y(), wx, wy);
            const PhonemePick pick = pickNearestPhoneme(doc.population().agents(), wx, wy);
            if (pick.agent < 0)
                continue;
            const Phoneme& p = doc.population().at(pick.agent).phonemes.at(pick.phoneme);
            std::printf("click %d %d\n", screen.x(), screen.y());
            std::printf("expect agent=%d phoneme=%d use=%d success=%d position=%s height=%s "
                        "rounding=%s\n",
                        pick.agent, pick.phoneme, p.useCount, p.successCount,
                        CPhonInfo::formatDouble(p.position).toLatin1().constData(),
                        CPhonInfo::formatDouble(p.height).toLatin1().constData(),
                        CPhonInfo::formatDouble(p.rounding).toLatin1().constData());
            std::fflush(stdout);
            return;
        }
        std::printf("click none\n");
        std::fflush(stdout);
    });
    const int result = app.exec();
    setAudioOutput(nullptr);
    return result;
}
