#pragma once

// Answers the program's modal windows the way a user would, without nested
// event loops: each modal window is handed to the next scripted answer, and
// every window shown is recorded.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>

#include <deque>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "app/FieldDialog.h"
#include "app/Modal.h"
#include "model/Simulation.h"

// Readable QStrings in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// Runs what is waiting in the event loop, closed windows' deletion included.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct ShownModal {
    QString className;
    QString title;
    QString text;  // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class ModalScript {
public:
    using Answer = std::function<int(QDialog&)>;

    ModalScript()
    {
        setModalRunner([this](QDialog& dialog) { return answer(dialog); });
    }
    ~ModalScript() { setModalRunner({}); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next modal window gets this answer; unscripted ones are cancelled.
    void then(Answer a) { answers.push_back(std::move(a)); }

    // Common answers.
    static Answer click(QMessageBox::StandardButton button)
    {
        return [button](QDialog& d) {
            auto& box = dynamic_cast<QMessageBox&>(d);
            box.button(button)->click();
            return int(button);
        };
    }
    static Answer cancel()
    {
        return [](QDialog& d) {
            d.reject();
            return int(QDialog::Rejected);
        };
    }
    // Types into fields of a parameter dialog, then presses OK once; refused
    // input leaves the dialog open, which counts as Cancel afterwards.
    static Answer fill(std::vector<std::pair<int, QString>> texts)
    {
        return [texts](QDialog& d) {
            auto& dialog = dynamic_cast<CFieldDialog&>(d);
            dialog.show();
            for (const auto& [id, text] : texts)
                dialog.field(id)->setText(text);
            dialog.accept();
            const int result = dialog.result();
            dialog.hide();
            return result;
        };
    }
    static Answer pressOk() { return fill({}); }
    // Chooses a file in a file dialog.
    static Answer chooseFile(const QString& path)
    {
        return [path](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();  // QFileDialog's own check runs
            return dialog.result();
        };
    }

    std::vector<ShownModal> shown;
    // The message boxes shown, as their texts.
    std::vector<QString> messages() const
    {
        std::vector<QString> texts;
        for (const ShownModal& s : shown)
            if (s.className == QLatin1String("QMessageBox"))
                texts.push_back(s.text);
        return texts;
    }
    bool allAnswered() const { return answers.empty(); }

private:
    int answer(QDialog& dialog)
    {
        ShownModal s;
        s.className = QString::fromLatin1(dialog.metaObject()->className());
        s.title = dialog.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
        }
        shown.push_back(s);
        if (answers.empty()) {
            dialog.reject();
            return QDialog::Rejected;
        }
        Answer a = std::move(answers.front());
        answers.pop_front();
        return a(dialog);
    }

    std::deque<Answer> answers;
};

inline bool sameParameters(const Parameters& a, const Parameters& b)
{
    return a.stepSizeYoung == b.stepSizeYoung && a.stepSizeOld == b.stepSizeOld &&
           a.speedOfAging == b.speedOfAging && a.chanceOfDying == b.chanceOfDying &&
           a.chanceOfNewAgent == b.chanceOfNewAgent && a.lambda == b.lambda &&
           a.numberOfCycles == b.numberOfCycles && a.qualityLimit == b.qualityLimit &&
           a.probNewPhoneme == b.probNewPhoneme && a.probCleanUp == b.probCleanUp &&
           a.articulatorNoise == b.articulatorNoise && a.formantNoise == b.formantNoise &&
           a.distanceImportance == b.distanceImportance &&
           a.distanceThreshold == b.distanceThreshold && a.cleanUpMinUses == b.cleanUpMinUses &&
           a.randomPhonemeTrials == b.randomPhonemeTrials && a.reservedRate == b.reservedRate &&
           a.imitationMaxPasses == b.imitationMaxPasses;
}

// Puts the simulation's parameters back to their start-up values.
inline void resetProgramState(Simulation& sim)
{
    sim.params = Parameters{};
}
