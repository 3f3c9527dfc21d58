// The parameter and agent dialogs: what they show, the order of their
// fields, and what OK accepts and refuses.

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/DistDlg.h"
#include "app/PhonInfo.h"
#include "app/StatDlg.h"
#include "app/agdeldlg.h"
#include "app/agentpar.h"
#include "app/simulpar.h"
#include "app/synthpar.h"

namespace {

// Names the dialog class that a table row is about. A value added here needs a case in make(), or
// the loops over the tables would dereference a null pointer.
enum class Which { AgDel, AgentPar, SimulPar, SynthPar, Dist, Stat };

// Gives each table row a dialog of its own, so nothing typed or set for one row reaches the next.
// The tests hold it as a CFieldDialog and reach its fields by identifier, without knowing the
// concrete class.
std::unique_ptr<CFieldDialog> make(Which which)
{
    switch (which) {
    case Which::AgDel: return std::make_unique<CAgDelDlg>();
    case Which::AgentPar: return std::make_unique<CAgentPar>();
    case Which::SimulPar: return std::make_unique<CSimulPar>();
    case Which::SynthPar: return std::make_unique<CSynthPar>();
    case Which::Dist: return std::make_unique<CDistDlg>();
    case Which::Stat: return std::make_unique<CStatDlg>();
    }
    return nullptr;
}

// The labels of a dialog from top to bottom.
std::vector<QString> labelsOnScreen(QWidget& dialog)
{
    // Keeps each label's top edge beside its text, because findChildren() knows nothing of screen
    // positions. geometry() is relative to the parent widget, so the tops compare only among
    // labels with the same parent, and only once the layout has placed them.
    std::vector<std::pair<int, QString>> found;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        found.push_back({label->geometry().top(), label->text()});
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QString> texts;
    for (const auto& f : found)
        texts.push_back(f.second);
    return texts;
}

// What one dialog must look like. Three orders are in play and may differ: the one on screen, the
// one in which OK reads the fields, and the tab order, which is simply ascending identifiers. For
// the agent parameters 1015 is second on screen, fifth to be read, and fourth among the fields for
// Tab.
struct Layout {
    Which which;
    const char* title;
    std::vector<const char*> labels;  // top to bottom
    std::vector<int> fieldIds;        // the same order
    std::vector<int> validationOrder;
};

// Identifiers are unique only within one dialog: 1000 is the agent to delete in one and the
// importance of distance in another.
const Layout layouts[] = {
    {Which::AgDel, "Agent deletion", {"Agent to delete:"}, {1000}, {1000}},
    {Which::AgentPar,
     "Agent parameters",
     {"Stepsize young agent:", "Stepsize of old agent:", "Chance of dying:",
      "Chance of new agent:", "Speed of aging:", "Lambda:"},
     {1003, 1015, 1012, 1013, 1016, 1031},
     {1003, 1012, 1013, 1016, 1015, 1031}},
    {Which::SimulPar,
     "Simulation parameters",
     {"Number of cycles", "Quality limit", "Probability of new phoneme",
      "Probability of cleaning up", "Agents of a new document"},
     {1004, 1005, 1006, 1011, 1040},
     {1004, 1006, 1005, 1011, 1040}},
    {Which::SynthPar,
     "Synthesiser parameters",
     {"Articulator noise", "Formant noise"},
     {1001, 1002},
     {1002, 1001}},
    {Which::Dist,
     "Distance parameters",
     {"Importance of distance:", "Distance threshold:"},
     {1000, 1001},
     {1001, 1000}},
    {Which::Stat,
     "Statistics",
     {"Imitated phonemes added:", "Random phonemes added:", "Phonemes Shifted:",
      "Bad phonemes deleted:", "Phonemes merged:"},
     {1018, 1022, 1021, 1019, 1020},
     {1018, 1022, 1021, 1019, 1020}},
};

}  // namespace

TEST(Dialogs, TitlesLabelsAndFieldsInScreenOrder)
{
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.title);
        auto dialog = make(layout.which);
        // The layout must have run before any geometry is read, so the dialog is shown and pending
        // events are handled first.
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(layout.title));

        std::vector<QString> expected;
        for (const char* l : layout.labels)
            expected.push_back(QString::fromUtf8(l));
        EXPECT_EQ(labelsOnScreen(*dialog), expected);

        // Starts below any valid top, so a first field at 0 still passes. Each later field must
        // lie strictly lower, which also refuses two fields on one row.
        int lastTop = -1;
        for (int id : layout.fieldIds) {
            QLineEdit* edit = dialog->field(id);
            ASSERT_NE(edit, nullptr) << id;
            EXPECT_GT(edit->geometry().top(), lastTop) << id;
            lastTop = edit->geometry().top();
        }
        EXPECT_EQ(dialog->validationOrder(), layout.validationOrder);
        EXPECT_EQ(dialog->okButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    }
}

TEST(Dialogs, TabOrderIsOkCancelThenFieldsByIdentifierAndFocusStartsOnOk)
{
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.title);
        auto dialog = make(layout.which);
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->focusWidget(), dialog->okButton());
        EXPECT_TRUE(dialog->okButton()->isDefault());

        std::vector<int> ids = layout.fieldIds;
        std::sort(ids.begin(), ids.end());
        std::vector<QWidget*> expected = {dialog->okButton(), dialog->cancelButton()};
        for (int id : ids)
            expected.push_back(dialog->field(id));
        // Walks the focus chain from OK. Each round compares the current stop first and then moves
        // on, skipping widgets that Tab does not reach, such as labels, since the chain holds them
        // too.
        QWidget* w = dialog->okButton();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(w, expected[i]) << "tab stop " << i;
            w = w->nextInFocusChain();
            while (w && !(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
        }
    }
}

TEST(Dialogs, ValuesShowAsIntegersAndFifteenSignificantDigits)
{
    CSimulPar dlg;
    dlg.numberOfCycles = 100;
    dlg.qualityLimit = 0.7;
    // At 17 significant digits this sum would show its rounding error; at 15 it rounds to
    // 0.300000000000000, and the trailing zeros are dropped.
    dlg.probNewPhoneme = 0.1 + 0.2;  // 0.30000000000000004
    dlg.probCleanUp = 1.0;
    dlg.show();
    EXPECT_EQ(dlg.field(1004)->text(), QStringLiteral("100"));
    EXPECT_EQ(dlg.field(1005)->text(), QStringLiteral("0.7"));
    EXPECT_EQ(dlg.field(1006)->text(), QStringLiteral("0.3"));
    EXPECT_EQ(dlg.field(1011)->text(), QStringLiteral("1"));

    CAgentPar agent;
    agent.stepSizeYoung = 0.03;
    agent.lambda = 1.0 / 3.0;
    agent.show();
    EXPECT_EQ(agent.field(1003)->text(), QStringLiteral("0.03"));
    EXPECT_EQ(agent.field(1031)->text(), QStringLiteral("0.333333333333333"));
}

// 25 lies above the limit of 10 that OK enforces for this field in okCases. The range is a matter
// for OK alone; showing the dialog neither clamps the value nor complains.
TEST(Dialogs, AValueAlreadyOutOfRangeIsShownUnchangedWithoutMessage)
{
    ModalScript script;
    CDistDlg dlg;
    dlg.distanceImportance = 25.0;
    dlg.show();
    EXPECT_EQ(dlg.field(1000)->text(), QStringLiteral("25"));
    EXPECT_TRUE(script.shown.empty());
}

TEST(Dialogs, StatisticsFieldsAreReadOnlyIntegers)
{
    CStatDlg dlg;
    dlg.imitatedPhonemesAdded = 12;
    dlg.phonemesMerged = -3;
    dlg.show();
    EXPECT_EQ(dlg.field(1018)->text(), QStringLiteral("12"));
    EXPECT_EQ(dlg.field(1020)->text(), QStringLiteral("-3"));
    for (int id : {1018, 1019, 1020, 1021, 1022}) {
        QLineEdit* field = dlg.field(id);
        EXPECT_TRUE(field->isReadOnly()) << id;
        // Drawn as a value, not as an entry.
        EXPECT_EQ(field->palette().color(QPalette::Base), dlg.palette().color(QPalette::Window)) << id;
    }
}

TEST(Dialogs, PhonemeInformationShowsItsValuesAsReadOnly)
{
    Simulation sim;
    CPhonInfo dialog(sim);
    const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
    // Without this, a dialog in which no field was found would pass the loop with nothing checked.
    ASSERT_FALSE(fields.isEmpty());
    for (QLineEdit* field : fields) {
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
        EXPECT_EQ(field->palette().color(QPalette::Base), dialog.palette().color(QPalette::Window))
            << field->objectName().toStdString();
    }
}

namespace {

// One OK press: the texts typed, and what must happen.
struct OkCase {
    const char* name;
    Which which;
    // Only these fields are set; the others keep what the new dialog shows. The order of the pairs
    // has no effect on which failure is reported.
    std::vector<std::pair<int, const char*>> typed;
    const char* message;  // null: accepted
    int focusedField;     // the field that gets the focus when refused
};

// Fields are read in validationOrder and the first failure ends the check. With 1015 at -0.5 and
// 1016 at abc, 1016 is read earlier, so its message appears although 1015 stands higher on screen.
// The simulation rows that aim at a later field also type a valid 1004, since a failure there
// would hide theirs. Twenty nines count as an integer out of range rather than as no integer,
// while a number field takes zero as 0 but not as .0 or -0.
const OkCase okCases[] = {
    // Agent deletion.
    {"index 5001", Which::AgDel, {{1000, "5001"}}, "Please enter an integer between 0 and 5000.", 1000},
    {"index -1", Which::AgDel, {{1000, "-1"}}, "Please enter an integer between 0 and 5000.", 1000},
    {"index text", Which::AgDel, {{1000, "abc"}}, "Please enter an integer.", 1000},
    {"index empty", Which::AgDel, {{1000, ""}}, "Please enter an integer.", 1000},
    {"index with fraction", Which::AgDel, {{1000, "1.5"}}, "Please enter an integer.", 1000},
    {"index huge", Which::AgDel, {{1000, "99999999999999999999"}},
     "Please enter an integer between 0 and 5000.", 1000},
    {"index with blanks and tab", Which::AgDel, {{1000, " \t7 "}}, nullptr, 0},
    {"index 5000", Which::AgDel, {{1000, "5000"}}, nullptr, 0},
    {"index 0", Which::AgDel, {{1000, "0"}}, nullptr, 0},
    // Agent parameters: the first failure in the order of validation wins.
    {"dying before lambda", Which::AgentPar, {{1012, "2"}, {1031, "x"}},
     "Please enter a number between 0 and 1.", 1012},
    {"old step size checked after aging", Which::AgentPar, {{1015, "-0.5"}, {1016, "abc"}},
     "Please enter a number.", 1016},
    {"lambda last", Which::AgentPar, {{1031, "1.0000001"}}, "Please enter a number between 0 and 1.",
     1031},
    {"zero written as .0", Which::AgentPar, {{1003, ".0"}}, "Please enter a number.", 1003},
    {"zero written as -0", Which::AgentPar, {{1003, "-0"}}, "Please enter a number.", 1003},
    {"number with trailing text", Which::AgentPar, {{1013, "0.5x"}}, "Please enter a number.", 1013},
    {"bounds are accepted", Which::AgentPar, {{1003, "0"}, {1015, "1"}, {1031, "1e0"}}, nullptr, 0},
    // Simulation parameters.
    {"zero cycles", Which::SimulPar, {{1004, "0"}}, "Please enter an integer between 1 and 50000.",
     1004},
    {"too many cycles", Which::SimulPar, {{1004, "50001"}},
     "Please enter an integer between 1 and 50000.", 1004},
    {"50000 cycles", Which::SimulPar, {{1004, "50000"}}, nullptr, 0},
    {"agents of a new document", Which::SimulPar, {{1004, "1"}, {1040, "5001"}},
     "Please enter an integer between 0 and 5000.", 1040},
    {"new phoneme before quality", Which::SimulPar, {{1004, "100"}, {1005, "5"}, {1006, "5"}},
     "Please enter a number between 0 and 1.", 1006},
    {"cleaning up last", Which::SimulPar, {{1004, "1"}, {1011, ""}}, "Please enter a number.", 1011},
    // Synthesiser parameters: formant noise is read first.
    {"formant noise first", Which::SynthPar, {{1001, "x"}, {1002, "y"}}, "Please enter a number.",
     1002},
    {"articulator noise", Which::SynthPar, {{1001, "1.5"}}, "Please enter a number between 0 and 1.",
     1001},
    // Distance parameters: the threshold is read first; 10 is allowed.
    {"threshold first", Which::Dist, {{1000, "11"}, {1001, "-1"}},
     "Please enter a number between 0 and 10.", 1001},
    {"importance above 10", Which::Dist, {{1000, "10.5"}}, "Please enter a number between 0 and 10.",
     1000},
    {"both exactly 10", Which::Dist, {{1000, "10"}, {1001, "10"}}, nullptr, 0},
    // Statistics: nothing to check.
    {"statistics", Which::Stat, {{1018, "not a number"}}, nullptr, 0},
};

}  // namespace

TEST(Dialogs, OkAcceptsOrRefusesByTheTableWithTheExactMessage)
{
    for (const OkCase& c : okCases) {
        SCOPED_TRACE(c.name);
        ModalScript script;
        auto dialog = make(c.which);
        dialog->show();
        for (const auto& [id, text] : c.typed)
            dialog->field(id)->setText(QString::fromUtf8(text));
        dialog->accept();
        if (!c.message) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_TRUE(script.shown.empty());
            continue;
        }
        EXPECT_TRUE(dialog->isVisible()) << "a refused OK keeps the dialog open";
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // One box even when two fields are bad, as in the row where both threshold and importance
        // fail. It must be an assertion, since front() on an empty container is undefined.
        ASSERT_EQ(script.shown.size(), 1u);
        const ShownModal& box = script.shown.front();
        EXPECT_EQ(box.className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box.title, QStringLiteral("Nolva"));
        EXPECT_EQ(box.text, QString::fromUtf8(c.message));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        QLineEdit* failing = dialog->field(c.focusedField);
        EXPECT_EQ(dialog->focusWidget(), failing);
        // The whole text is selected, so that typing replaces it. For an empty field both sides
        // are empty and the check still holds.
        EXPECT_EQ(failing->selectedText(), failing->text());
    }
}

TEST(Dialogs, ARefusedOkChangesNoMemberAndALaterGoodOkWritesThemAll)
{
    ModalScript script;
    CAgentPar dlg;
    dlg.stepSizeYoung = 0.03;
    dlg.chanceOfDying = 0.0;
    dlg.show();
    dlg.field(1003)->setText(QStringLiteral("0.5"));   // passes, read first
    dlg.field(1012)->setText(QStringLiteral("1.5"));   // fails
    dlg.accept();
    // 1003 was read and found good before 1012 failed. A dialog that stored each value as it read
    // it would have 0.5 here.
    EXPECT_EQ(dlg.stepSizeYoung, 0.03);
    EXPECT_EQ(dlg.chanceOfDying, 0.0);

    // Blanks and tabs around a number are ignored. Field 1003 is left alone: it still holds the
    // 0.5 typed before the refusal, and the next OK stores it.
    dlg.field(1012)->setText(QStringLiteral(" 0.25\t"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.stepSizeYoung, 0.5);
    EXPECT_EQ(dlg.chanceOfDying, 0.25);
}

TEST(Dialogs, EscapeAndCancelReject)
{
    CSynthPar dlg;
    dlg.show();
    dlg.field(1001)->setText(QStringLiteral("0.9"));
    dlg.cancelButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.articulatorNoise, 0.0);
}

TEST(Dialogs, NumbersUseAPointInAnyLocale)
{
    // A German locale built for this test alone (no root needed): printf and
    // strtod would use a comma under it.
    QTemporaryDir locales;
    QProcess localedef;
    // Compiles the locale into the temporary folder. Whether it worked is not read from the
    // process but judged by the probe below.
    localedef.start(QStringLiteral("localedef"),
                    {"-i", "de_DE", "-f", "UTF-8", locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    localedef.waitForFinished(60000);
    // A null array means the variable was unset, an empty one that it was set to nothing; the end
    // of the test restores the two differently.
    const QByteArray previousPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    char probe[16];
    // Under a working German locale 0.5 prints as 0,5. Only then does the rest of the test prove
    // anything.
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    const bool comma = german && std::string(probe) == "0,5";
    // Only EXPECT checks stand in this block: an assertion would leave the test at once and skip
    // the restoring below.
    if (comma) {
        ModalScript script;
        CSynthPar dlg;
        dlg.articulatorNoise = 0.25;
        dlg.show();
        EXPECT_EQ(dlg.field(1001)->text(), QStringLiteral("0.25"));
        // strtod would take this as one half under the locale; the dialog must refuse it.
        dlg.field(1002)->setText(QStringLiteral("0,5"));
        dlg.accept();
        EXPECT_EQ(script.messages(), std::vector<QString>{"Please enter a number."});
        dlg.field(1002)->setText(QStringLiteral("0.5"));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.formantNoise, 0.5);
    }
    // Locale and environment belong to the whole process, so they are put back before the skip,
    // which returns from the test.
    std::setlocale(LC_NUMERIC, "C");
    if (previousPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", previousPath);
    if (!comma)
        GTEST_SKIP() << "no German locale (localedef or the locales package missing)";
}

TEST(Dialogs, EveryCheckedFieldTellsItsRangeAndItsNameInTheRunner)
{
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.title);
        // Not shown here: the tool tips are in place once the dialog is constructed.
        auto dialog = make(layout.which);
        // The Statistics only show values: no range to tell.
        const bool checked = layout.which != Which::Stat;
        // Compares two truth values, so a Statistics field with a range fails just like a checked
        // field without one.
        for (int id : layout.fieldIds)
            EXPECT_EQ(dialog->field(id)->toolTip().startsWith(QStringLiteral("From ")), checked) << id;
    }
    CSimulPar simulation;
    EXPECT_EQ(simulation.field(1004)->toolTip(),
              QStringLiteral("From 1 to 50000; in the runner and experiment files: numberOfCycles"));
    CAgDelDlg deletion;
    EXPECT_FALSE(deletion.field(1000)->toolTip().contains(QStringLiteral("runner"))) << "not a parameter";
}
