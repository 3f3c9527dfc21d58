// Picking a phoneme with the mouse and the dialog that shows it.
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "app/PhonInfo.h"
#include "model/Simulation.h"
#include "model/VowelSymbol.h"
#include "model/Synthesiser.h"
#include "sound/AudioOutput.h"
#include "sound/VowelPlayer.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#include "views/TextView.h"
#include "ViewTestSupport.h"

namespace {

// Follows a vowel from the model to a click and into the dialog that shows it. barkOf gives a
// phoneme's place in Bark, markerPoint turns that into logical plot units, logicalToDevice turns
// those into pixels, and a click there must lead back to the same phoneme. DialogCatcher stands in
// for the modal loop and keeps what the view put into the dialog. Later tests exercise the
// dialog's fields and sound, the fitting of the plot to its pane, and the tool tip. The dialog
// hook, audio output, plot size setting and numeric locale outlive a single test, so a change has
// to be undone before the next one runs.
struct Point {
    double f2Prime;
    double f1;
};

Point barkOf(const CVornixDoc& doc, int agent, int phoneme)
{
    // Formants are kept in a list parallel to the phonemes, so the same index serves both.
    const FormantVector& f = doc.population().at(agent).formants.at(phoneme);
    // The members are filled by position: F2' comes first because it is the plot's horizontal
    // axis, F1 second as the vertical one.
    return {barkF2Prime(f), barkF1(f)};
}

// What the dialog showed when the view opened it.
struct Shown {
    int agent, phoneme, use, success;
    double position, height, rounding;
    QString agentField, positionField;
    QString names;  // the line naming the agent and the vowel as the plots do
};

// The hook captures this object's address, so a catcher must stay where it was built and outlive
// every click made under it. Its destructor clears the hook instead of putting back an earlier
// one, so two catchers must not overlap.
struct DialogCatcher {
    std::optional<Shown> shown;
    // Counted apart from the snapshot, which holds just the latest dialog and could not reveal a
    // second opening.
    int opened = 0;
    DialogCatcher()
    {
        CPhonInfo::modalHook = [this](CPhonInfo& d) {
            ++opened;
            // Everything is copied out here because the dialog belongs to the code that opened it
            // and may be gone when the test looks. The values go in by position, so their order
            // has to follow the members of Shown. Field 1023 is the agent and 1028 the position.
            shown = Shown{d.agentIndex, d.phonemeIndex, d.useCount, d.successCount, d.position,
                          d.height, d.rounding, d.field(1023)->text(), d.field(1028)->text(),
                          d.findChild<QLabel*>(QStringLiteral("perceptLabel"))->text()};
            // Returning at once takes the place of running the dialog, so a click handler finishes
            // without a user.
            return 1;
        };
    }
    ~DialogCatcher() { CPhonInfo::modalHook = nullptr; }
};

} // namespace

TEST(PickNearestPhoneme, TiesGoToTheLowerAgentAndNearerAlwaysWins)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 3, {{0.1, 0.9, 0.0}, {0.9, 0.2, 1.0}});
    // Agent 2's first phoneme becomes a copy of agent 0's second.
    const Agent source = doc.population().at(0);
    // Both lists are changed together. The pick compares formants, so copying the phoneme alone
    // would leave the old place in Bark space.
    doc.editAgent(2, [&](Agent& a) {
        a.phonemes.at(0) = source.phonemes.at(1);
        a.formants.at(0) = source.formants.at(1);
    });
    const Point a = barkOf(doc, 0, 0);
    const Point b = barkOf(doc, 0, 1);
    struct Case {
        const char* name;
        double x, y;
        int agent, phoneme;
    };
    // After the edit, point b is held by phoneme 1 of agent 0 and also by phoneme 0 of agent 2.
    // Expecting (0, 1) shows that the agent index settles a tie before the phoneme index does.
    const std::vector<Case> cases{
        {"exactly on a phoneme all agents share", a.f2Prime, a.f1, 0, 0},
        {"near the first phoneme", a.f2Prime + 0.1, a.f1 - 0.1, 0, 0},
        {"a tie of phoneme 1 of agent 0 and phoneme 0 of agent 2", b.f2Prime, b.f1, 0, 1},
    };
    for (const Case& c : cases) {
        const PhonemePick pick = pickNearestPhoneme(doc.population().agents(), c.x, c.y);
        EXPECT_EQ(pick.agent, c.agent) << c.name;
        EXPECT_EQ(pick.phoneme, c.phoneme) << c.name;
    }
    // A later agent that is strictly nearer takes the pick.
    doc.editAgent(2, [](Agent& a) { a.addPhoneme('a', 0.5, 0.5, 0.5); });
    // Agent 2 already had phonemes 0 and 1, so the added one has index 2. Clicking exactly on it
    // gives distance zero, which an earlier agent could only match by lying on the same point.
    const Point c = barkOf(doc, 2, 2);
    EXPECT_EQ(pickNearestPhoneme(doc.population().agents(), c.f2Prime, c.f1).agent, 2);
}

TEST(PickNearestPhoneme, NothingAtTenBarkOrMore)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 1, {{0.5, 0.5, 0.5}});
    const Point a = barkOf(doc, 0, 0);
    struct Case {
        double dx, dy;
        bool picked;
    };
    // The limit applies to the straight-line distance with both axes weighted alike: 6.0² + 7.99²
    // is 99.84, just under 10², while 6.0² + 8.01² is 100.16, just over. A limit on each axis
    // alone would accept both. The negative offsets check that direction plays no part.
    const std::vector<Case> cases{
        {6.0, 7.99, true}, {-7.99, 6.0, true}, {6.0, 8.01, false}, {10.001, 0.0, false},
        {0.0, -10.5, false}, {9.99, 0.0, true}};
    for (const Case& c : cases) {
        const PhonemePick pick = pickNearestPhoneme(doc.population().agents(), a.f2Prime + c.dx, a.f1 + c.dy);
        // With a single agent the pick is either 0 or the -1 that means nothing was found.
        EXPECT_EQ(pick.agent == 0, c.picked) << c.dx << ", " << c.dy;
    }
}

TEST(PickNearestPhoneme, WithinOneAgentTheLowerPhonemeIndexWinsATie)
{
    Simulation sim;
    CVornixDoc doc{sim};
    // Phonemes 0 and 2 are identical and so have the same distance from any point.
    fillPopulation(doc, 2, {{0.3, 0.3, 0.3}, {0.7, 0.7, 0.7}, {0.3, 0.3, 0.3}});
    // The remaining agent moves up to index 0, and the pick has to report that current index.
    doc.removeAgent(0);
    // The point is taken from the higher of the two twins, yet phoneme 0 must be returned: an
    // equal distance may not replace a candidate found earlier.
    const Point p = barkOf(doc, 0, 2);
    const PhonemePick pick = pickNearestPhoneme(doc.population().agents(), p.f2Prime, p.f1);
    EXPECT_EQ(pick.agent, 0);
    EXPECT_EQ(pick.phoneme, 0);
}

TEST(PickNearestPhoneme, AnEmptyPopulationPicksNothing)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 0);
    // Two separate ways of having no candidate are tried, no agents at all and then agents with
    // empty phoneme lists. Both must end in -1 and not in a default index of 0, which would name a
    // real agent.
    EXPECT_EQ(pickNearestPhoneme(doc.population().agents(), 12.0, 4.0).agent, -1);
    fillPopulation(doc, 3);  // agents without phonemes
    EXPECT_EQ(pickNearestPhoneme(doc.population().agents(), 12.0, 4.0).agent, -1);
}

TEST(VornixViewClick, OpensTheDialogForTheNearestPhonemeOfTheWholePopulation)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 4, {{0.1, 0.9, 0.0}});
    // Agent 1 (first half, shown in the other view) gets a phoneme of its own.
    doc.editAgent(1, [](Agent& agent) {
        // Each agent starts with one phoneme, so this one gets index 1. Its counts differ from
        // each other, so swapped dialog fields would show.
        agent.addPhoneme('a', 0.85, 0.15, 0.95);
        Phoneme& target = agent.phonemes.at(1);
        target.useCount = 17;
        target.successCount = 11;
    });

    CVornixView view(&doc);
    view.instanceNumber = 0;  // shows agents 2 and 3 only
    DialogCatcher catcher;

    const Point p = barkOf(doc, 1, 1);
    int x = 0;
    int y = 0;
    // The place comes back through x and y in whole logical units, where y grows upward;
    // subtracting from y below therefore moves the click down.
    view.plotFrame().markerPoint(p.f2Prime, p.f1, x, y);
    // A click on the middle of the letter: a little right of and below its point.
    view.OnLButtonDown(view.logicalToDevice(QPointF(x + 8, y - 12)));
    // Stops the test here if no dialog opened, since the lines below dereference the optional.
    ASSERT_TRUE(catcher.shown.has_value());
    EXPECT_EQ(catcher.shown->agent, 1);
    EXPECT_EQ(catcher.shown->phoneme, 1);
    EXPECT_EQ(catcher.shown->use, 17);
    EXPECT_EQ(catcher.shown->success, 11);
    // Exact comparison of doubles is right here: the values are passed along from the phoneme, not
    // computed.
    EXPECT_EQ(catcher.shown->position, 0.85);
    EXPECT_EQ(catcher.shown->height, 0.15);
    EXPECT_EQ(catcher.shown->rounding, 0.95);
    EXPECT_EQ(catcher.shown->agentField, QStringLiteral("1"));
    EXPECT_EQ(catcher.shown->positionField, QStringLiteral("0.85"));
    // The letter the plots draw, the vowel's symbol and what the agents hear.
    const char32_t symbol = vowelSymbolUnicode(vowelSymbol(doc.population().at(1).phonemes.at(1)));
    // The letter counts from 'a', so agent 1 is b. The text gives F1 before F2', the reverse of
    // the order in Point.
    EXPECT_EQ(catcher.shown->names,
              QStringLiteral("Agent b (number 1), vowel %1\nF1 %2 Bark, F2' %3 Bark")
                  .arg(QString::fromUcs4(&symbol, 1), QString::number(p.f1, 'f', 2),
                       QString::number(p.f2Prime, 'f', 2)));
}

TEST(VornixViewClick, ClicksOutsideTheFrameOrWithNothingNearOpenNothing)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 2, {{0.5, 0.5, 0.5}});
    CVornixView view(&doc);
    DialogCatcher catcher;
    // On a tick label below the frame, left of it, and in the view's corner.
    for (QPointF logical : {QPointF(300, 30), QPointF(140, 250), QPointF(-80, 500),
                            QPointF(375, 455)})
        view.OnLButtonDown(view.logicalToDevice(logical));
    // The frame spans 150 to 600 across and 50 to 450 up. The points miss it by as little as 5
    // units, as (375, 455) does above the top edge, so being close to the frame is not enough.
    EXPECT_EQ(catcher.opened, 0);

    CVornixDoc empty{sim};
    fillPopulation(empty, 0);
    CVornixView emptyView(&empty);
    // This is the middle of the frame, so only the lack of phonemes can keep the dialog shut.
    emptyView.OnLButtonDown(emptyView.logicalToDevice(QPointF(375, 250)));
    // The first catcher is still installed and its count runs on, so zero covers both views.
    EXPECT_EQ(catcher.opened, 0);
}

TEST(VornixViewClick, ARealMouseClickInTheWindowOpensTheDialog)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 6, {{0.2, 0.7, 0.1}, {0.8, 0.3, 0.9}});
    // Differs from the 9 given to the third phoneme below, so the use count also tells which
    // phoneme was taken.
    doc.editAgent(4, [](Agent& a) { a.phonemes.at(1).useCount = 5; });
    CChildFrame frame(&doc);
    frame.show();
    // The panes must have their final sizes before pixels are computed, because the mapping
    // depends on the size of the view.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CVornixView* view = frame.bottomVowelView();  // agents 0 to 2, yet 4 is found
    // Give agent 4's second phoneme a place of its own.
    doc.editAgent(4, [](Agent& a) {
        a.addPhoneme('a', 0.5, 0.05, 0.5);
        a.phonemes.at(2).useCount = 9;
    });

    const Point p = barkOf(doc, 4, 2);
    int x = 0;
    int y = 0;
    view->plotFrame().markerPoint(p.f2Prime, p.f1, x, y);
    // Device y grows downward, so adding (2, 3) moves right and down from the marker point, toward
    // the body of the letter.
    const QPoint pixel = view->logicalToDevice(QPointF(x, y)).toPoint() + QPoint(2, 3);
    DialogCatcher catcher;
    // Goes through Qt's event delivery instead of calling the handler directly. The hook lets the
    // call return; a real modal dialog would block it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, pixel);
    ASSERT_EQ(catcher.opened, 1);
    EXPECT_EQ(catcher.shown->agent, 4);
    EXPECT_EQ(catcher.shown->phoneme, 2);
    EXPECT_EQ(catcher.shown->use, 9);
    // The click has a second effect besides the dialog: it makes the clicked view the frame's
    // active one.
    EXPECT_EQ(frame.activeVowelView(), view);
}

TEST(PhonInfoDialog, ShowsItsMembersInItsFields)
{
    Simulation sim;
    CPhonInfo dialog(sim);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Phoneme Information"));
    // A new dialog already shows its members' initial values, before the test calls UpdateData.
    EXPECT_EQ(dialog.field(1023)->text(), QStringLiteral("0"));
    dialog.agentIndex = 12;
    dialog.phonemeIndex = 3;
    dialog.useCount = -4;
    dialog.successCount = 2147483647;
    dialog.position = 0.123456789012345678;
    dialog.height = 1.0;
    dialog.rounding = 1e-20;
    // With false the members are written to the fields; with true the fields are read back into
    // the members.
    dialog.UpdateData(false);
    // Doubles are shown with up to 15 significant digits and no trailing zeros:
    // 0.123456789012345678 is rounded to 0.123456789012346, 1.0 becomes 1, and 1e-20 keeps its
    // exponent.
    const std::vector<std::pair<int, QString>> fields{
        {1023, "12"}, {1024, "3"}, {1025, "-4"}, {1026, "2147483647"},
        {1028, "0.123456789012346"}, {1029, "1"}, {1030, "1e-20"}};
    for (const auto& [id, text] : fields) {
        EXPECT_EQ(dialog.field(id)->text(), text) << id;
        EXPECT_TRUE(dialog.field(id)->isReadOnly()) << id;
    }
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // Only presence is checked, so further labels such as the one naming the vowel may exist.
    for (const char* label :
         {"Agent:", "Phoneme:", "Use:", "Success:", "Position:", "Height:", "Rounding:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button->text();
    // This compares the whole list in child order, so adding a button or creating them in another
    // order fails here.
    EXPECT_EQ(buttons, (QStringList{"OK", "Play", "Save as WAV..."}));
}

TEST(PhonInfoDialog, ReadsItsFieldsBackByTheFieldRules)
{
    Simulation sim;
    CPhonInfo dialog(sim);
    dialog.agentIndex = 5;
    dialog.useCount = 6;
    dialog.height = 0.75;
    dialog.rounding = 0.5;
    dialog.UpdateData(false);
    // Read-only fields normally show what they were given; texts that are no
    // integer or no finite number keep the member as it was.
    const std::vector<std::pair<int, QString>> texts{
        {1023, " 12 "}, {1024, "-3"}, {1025, "4.5"}, {1026, "99999999999"},
        {1028, ".25"}, {1029, "1e999"}, {1030, "0,5"}};
    // Read-only stops typing by a user but not setText, which is how these texts get in.
    for (const auto& [id, text] : texts)
        dialog.field(id)->setText(text);
    dialog.UpdateData(true);
    // Blanks around a number are accepted, so " 12 " gives 12. For the use count, "4.5" is not cut
    // to 4; the 6 stays. "99999999999" exceeds a 32-bit int and leaves the success count at its
    // initial 0, and "1e999" overflows a double, so the height stays 0.75.
    EXPECT_EQ(dialog.agentIndex, 12);
    EXPECT_EQ(dialog.phonemeIndex, -3);
    EXPECT_EQ(dialog.useCount, 6);
    EXPECT_EQ(dialog.successCount, 0);
    EXPECT_EQ(dialog.position, 0.25);
    EXPECT_EQ(dialog.height, 0.75);
    EXPECT_EQ(dialog.rounding, 0.5);
}

TEST(PhonInfoDialog, NumbersAreWrittenWithAPointInAnyLocale)
{
    Simulation sim;
    // A German locale built for this test alone (no root needed): printf
    // would write 0,5 under it.
    QTemporaryDir locales;
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    // The outcome is not examined here; a missing or failed localedef shows up in the probe below.
    localedef.waitForFinished(60000);
    const QByteArray previousPath = qgetenv("LOCPATH");
    // The C library looks in LOCPATH when it loads a locale, so this has to come before setlocale.
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    char probe[16];
    // A successful setlocale does not prove that the decimal sign changed, so printf itself is
    // asked. Without a comma the checks below would pass whatever the code did.
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    if (!german || std::string(probe) != "0,5") {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no German locale (localedef or the locales package missing)";
    }

    // From here on only EXPECT is used: a failing ASSERT would leave the test before the locale
    // and LOCPATH are reset.
    EXPECT_EQ(CPhonInfo::formatDouble(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(CPhonInfo::formatDouble(1234.5678), QStringLiteral("1234.5678"));
    CVornixDoc doc{sim};
    fillPopulation(doc, 2);
    doc.speakerIndex = 0;
    doc.hearerIndex = 1;
    doc.averageSuccess = 0.5;
    CTextView view(&doc);
    bool found = false;
    // The status text is a second place where a number is formatted, so it is checked under the
    // comma locale too.
    for (const TextRecord& t : recordDrawing(view))
        found = found || t.text == QStringLiteral("Average success: 0.50");
    EXPECT_TRUE(found);

    // LC_NUMERIC applies to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_NUMERIC, "C");
    // A null array means the variable was not set, which differs from set but empty; the two need
    // different calls to restore.
    if (previousPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", previousPath);
}

TEST(PhonInfoDialog, EscapeClosesTheDialog)
{
    Simulation sim;
    CPhonInfo dialog(sim);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Escape reaches QDialog's own handling, which rejects the dialog; the result below tells this
    // from an accepted close.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

namespace {

// Keeps what a play would have sent to the sound device.
class RecordingOutput : public AudioOutput {
public:
    // Reporting success lets the play go on to write its samples.
    bool open() override { ++opens; return true; }
    void write(const std::int16_t* samples, std::size_t count) override
    {
        // Copies the samples, as the buffer belongs to the caller. Each write replaces the one
        // before, so the whole sound must arrive in a single write for the comparison below to
        // hold.
        written.assign(samples, samples + count);
    }
    void close() override {}
    int opens = 0;
    std::vector<std::int16_t> written;
};

} // namespace

TEST(PhonInfoDialog, PlaySoundsTheNoiseFreeVowelOfTheMembersAndStaysOpen)
{
    Simulation sim;
    RecordingOutput output;
    // Only a pointer to the local object is handed over, so it must be withdrawn before output
    // goes out of scope.
    setAudioOutput(&output);
    sim.params = Parameters{};
    sim.params.articulatorNoise = 0.3;  // must not reach the played vowel
    sim.params.formantNoise = 0.4;

    CPhonInfo dialog(sim);
    dialog.position = 0.25;
    dialog.height = 0.75;
    dialog.rounding = 0.5;
    // UpdateData(true) is deliberately not called afterwards, so the position member remains 0.25
    // while its field reads 0.9.
    dialog.field(1028)->setText("0.9");  // the members count, not the text
    dialog.show();

    // Rendering draws on the random generator and the pulse countdown. Both are noted before the
    // click so that the expected sound can start from the same point.
    const std::uint32_t state = sim.random.state();
    const int countdown = sim.pulseCountdown;
    dialog.findChild<QPushButton*>("playButton")->click();
    setAudioOutput(nullptr);
    EXPECT_EQ(output.opens, 1);
    EXPECT_TRUE(dialog.isVisible());

    // Rewinds the simulation to where it stood before the click; otherwise the second rendering
    // would continue the sequence and differ in its samples.
    sim.random.setState(state);
    sim.pulseCountdown = countdown;
    // Computed straight from the three members without any noise, so a played vowel that had
    // picked up either noise setting would not match.
    const FormantVector f = articulationToFormants(0.25, 0.75, 0.5);
    VowelPlayer player;
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    std::vector<std::int16_t> expected(static_cast<std::size_t>(sampleCount(0.3)));
    player.renderSamples(sim, 0.3, 120.0, expected.data());
    EXPECT_EQ(output.written.size(), 3307u);
    EXPECT_EQ(output.written, expected);
    sim.params = Parameters{};
}

namespace {

// The centre of the reddish pixels: the letter of a new phoneme.
std::optional<QPointF> centreOfRed(const QImage& image)
{
    double sx = 0.0;
    double sy = 0.0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red must exceed the stronger of the other two channels by more than 40. White, grey
            // and black give 0, while a softened edge pixel such as (255, 200, 200) gives 55 and
            // still counts.
            if (c.red() - std::max(c.green(), c.blue()) > 40) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n == 0)
        return std::nullopt;
    // Pixel x covers x to x + 1, so half a pixel is added to get from indices to positions:
    // columns 10 and 11 average 10.5 and have their centre at 11.0.
    return QPointF(sx / n + 0.5, sy / n + 0.5);
}

} // namespace

TEST(VornixViewFit, ClickingADrawnLetterPicksItsVowelAtEverySize)
{
    Simulation sim;
    const QSize sizes[] = {{300, 220}, {160, 110}, {640, 400}, {1200, 820}, {400, 700}};
    for (bool actual : {false, true}) {
        // This setting is shared by all views and is switched back after the loops.
        setPlotsAtActualSize(actual);
        for (const QSize size : sizes) {
            CVornixDoc doc{sim};
            fillPopulation(doc, 2, {{0.1, 0.9, 0.0}, {0.9, 0.2, 0.9}});
            doc.editAgent(0, [](Agent& a) { a.phonemes.at(1).newFlag = 1; });  // the one drawn red
            CVornixView view(&doc);
            view.instanceNumber = 1;  // agent 0
            view.resize(size);
            // grab paints the view into a pixmap without showing a window, at the size just set.
            const QImage image = view.grab().toImage();
            const auto red = centreOfRed(image);
            if (actual && !red) {
                // True size in a small pane may leave the letter outside it.
                continue;
            }
            ASSERT_TRUE(red.has_value()) << size.width() << "x" << size.height();
            // Made anew in each round, so the count of 1 refers to this click alone.
            DialogCatcher catcher;
            // The click goes to the middle of the ink, not to the marker point, so the view has to
            // allow for the letter's offset at each scale.
            view.OnLButtonDown(*red);
            ASSERT_EQ(catcher.opened, 1) << size.width() << "x" << size.height();
            EXPECT_EQ(catcher.shown->agent, 0);
            EXPECT_EQ(catcher.shown->phoneme, 1) << size.width() << "x" << size.height();
            const PhonemePick under = view.vowelUnder(*red);
            EXPECT_EQ(under.agent, 0);
            EXPECT_EQ(under.phoneme, 1) << size.width() << "x" << size.height();
        }
    }
    setPlotsAtActualSize(false);
}

TEST(VornixViewFit, APlotFillsItsPaneStretchingAnAxisWithinLimitsAndActualSizeIsTrueSize)
{
    Simulation sim;
    const double dpi = 96.0;
    // The box around plot and labels, converted from logical units to pixels; the panes below are
    // multiples of it.
    const double boxWidth = (plotBoxRight - plotBoxLeft) * dpi / PaintSurface::unitsPerInch;
    const double boxHeight = (plotBoxTop - plotBoxBottom) * dpi / PaintSurface::unitsPerInch;
    const double originX = (plotOriginX - plotBoxLeft) * dpi / PaintSurface::unitsPerInch;
    // The smaller of the two pane-to-box ratios is the zoom, and the other ratio divided by it is
    // the stretch. For 3.0 by 1.5 the zoom is 1.5 and F2' stretches by 3.0 / 1.5 = 2; for 4.0 by
    // 5.0 the zoom is 4 and F1 stretches by 1.25. Text follows the zoom up to its own limit.
    const struct {
        double width, height;
        double zoom, stretchX, stretchY;
        double textZoom;
    } cases[] = {
        {boxWidth, boxHeight, 1.0, 1.0, 1.0, 1.0},
        // Wider than the plot: the height sets the scale, F2' stretches.
        {boxWidth * 3.0, boxHeight * 1.5, 1.5, 2.0, 1.0, 1.5},
        // Large: the text stops growing.
        {boxWidth * 4.0, boxHeight * 5.0, 4.0, 1.0, 1.25, maxPlotTextZoom},
        {boxWidth * 0.5, boxHeight * 0.6, 0.5, 1.0, 1.2, 0.5},
        // A long strip stretches no further than the limit and is centred.
        {boxWidth * 8.0, boxHeight, 1.0, maxPlotStretch, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        const Placement p = fitPlotToPane(c.width, c.height, dpi, dpi);
        EXPECT_NEAR(p.zoom, c.zoom, 1e-12) << c.width << "x" << c.height;
        EXPECT_NEAR(p.stretchX, c.stretchX, 1e-12) << c.width << "x" << c.height;
        EXPECT_NEAR(p.stretchY, c.stretchY, 1e-12) << c.width << "x" << c.height;
        EXPECT_NEAR(p.textZoom, c.textZoom, 1e-12) << c.width << "x" << c.height;
        const double w = boxWidth * p.zoom * p.stretchX;
        const double h = boxHeight * p.zoom * p.stretchY;
        EXPECT_LE(w, c.width + 1e-9);
        EXPECT_LE(h, c.height + 1e-9);
        // The horizontal offset places the plot origin, not the left edge of the box, so the
        // scaled distance between them is taken off to get the margin. Two equal margins plus the
        // box must fill the pane. Vertically the offset already is the margin.
        EXPECT_NEAR((p.offset.x() - originX * p.zoom * p.stretchX) * 2.0 + w, c.width, 1e-9);  // centred
        EXPECT_NEAR(p.offset.y() * 2.0 + h, c.height, 1e-9);
    }

    CVornixDoc doc{sim};
    fillPopulation(doc, 0);
    CVornixView view(&doc);
    view.resize(1000, 800);
    setPlotsAtActualSize(true);
    // At true size there is no centring: the plot origin sits in the view's top-left corner.
    EXPECT_EQ(view.logicalToDevice(QPointF(plotOriginX, plotOriginY)), QPointF(0, 0));
    EXPECT_NEAR(view.logicalToDevice(QPointF(600, 50)).x() - view.logicalToDevice(QPointF(150, 50)).x(),
                450 * view.logicalDpiX() / PaintSurface::unitsPerInch, 1e-9);
    setPlotsAtActualSize(false);
    // 450 units are 45 mm, about 170 pixels at 96 dpi. Fitted to a pane of 1000 by 800 they must
    // cover more than twice that.
    EXPECT_GT(view.logicalToDevice(QPointF(600, 50)).x() - view.logicalToDevice(QPointF(150, 50)).x(),
              2.0 * 450 * view.logicalDpiX() / PaintSurface::unitsPerInch);
}

TEST(VornixViewToolTip, NamesTheAgentTheSymbolTheFormantsAndTheSuccess)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 40, {{0.1, 0.9, 0.0}});
    doc.editAgent(31, [](Agent& a) {
        a.phonemes.at(0).useCount = 17;
        a.phonemes.at(0).successCount = 11;
    });
    CVornixView view(&doc);
    view.instanceNumber = 0;  // agents 20 to 39
    const QString tip = view.vowelToolTip({31, 0});
    const Point p = barkOf(doc, 31, 0);
    // The agent's sign again counts from 'a': 97 + 31 is 128, which is the euro sign in
    // Windows-1252.
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Agent \u20AC (31), vowel 0: i")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("F1 %1 Bark, F2' %2 Bark")
                                 .arg(QString::number(p.f1, 'f', 2), QString::number(p.f2Prime, 'f', 2))))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Success: 11 of 17 games"))) << tip.toStdString();
    // An empty text stands for no tip. It is expected for the "nothing found" pick, for a phoneme
    // index past the agent's single phoneme, and for an agent index past the 40 present.
    EXPECT_TRUE(view.vowelToolTip({-1, -1}).isEmpty());
    EXPECT_TRUE(view.vowelToolTip({31, 5}).isEmpty());
    EXPECT_TRUE(view.vowelToolTip({99, 0}).isEmpty());
    // Away from every letter there is nothing to tell.
    EXPECT_EQ(view.vowelUnder(view.logicalToDevice(QPointF(-80, 500))).agent, -1);
}
