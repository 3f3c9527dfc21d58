#pragma once

#include <QDialog>
#include <functional>

#include "views/Nolvaview.h"

class QLabel;
class QLineEdit;

// "Phoneme Information": one vowel of one agent with its counts and its
// articulation, shown read-only, with a Play button that lets the user hear
// it. The caller fills the seven members and calls DoModal.
class Simulation;

class CPhonInfo : public QDialog {
    Q_OBJECT
public:
    // Play and Save as WAV draw the pulses of sim (sound/VowelPlayer), the
    // simulation of the document the vowel belongs to.
    explicit CPhonInfo(Simulation& sim, QWidget* parent = nullptr);
    ~CPhonInfo() override;

    int agentIndex = 0;
    int phonemeIndex = 0;
    int useCount = 0;
    int successCount = 0;
    double position = 0.0;
    double height = 0.0;
    double rounding = 0.0;
    // What the plots show of the vowel, when the dialog was opened on one:
    // the agent's letter, the vowel's symbol and its percept in Bark.
    char agentLetterByte = 0;
    char32_t vowelSymbolCode = 0;
    bool hasPercept = false;
    double perceptF1 = 0.0;
    double perceptF2Prime = 0.0;

    // Shows the members and runs the dialog modally.
    int DoModal();
    // The inspector of the vowel-space views: the dialog for the picked
    // phoneme of the document, owned by the main window of the clicked view.
    static void inspect(QWidget* owner, const CVornixDoc& doc, PhonemePick pick);
    // false: members to fields; true: fields back to members.
    void UpdateData(bool saveAndValidate);

    // The texts the fields show for an integer and a double member.
    static QString formatInteger(int value);
    static QString formatDouble(double value);

    // When set, DoModal hands the filled dialog to this function instead of
    // running it (tests look at the dialog without a modal loop).
    static std::function<int(CPhonInfo&)> modalHook;

    QLineEdit* field(int controlId) const;

public slots:
    // Plays the vowel of position, height and rounding; the dialog stays open.
    void OnPlay();
    // Writes what Play plays to a WAV file the user names.
    void OnSaveWav();

protected:
    void accept() override;

private:
    Simulation* sim;
    QLineEdit* agentEdit;
    QLineEdit* phonemeEdit;
    QLineEdit* useEdit;
    QLineEdit* successEdit;
    QLineEdit* positionEdit;
    QLineEdit* heightEdit;
    QLineEdit* roundingEdit;
    QLabel* perceptLabel;
};
