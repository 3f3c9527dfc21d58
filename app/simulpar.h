#pragma once

#include "app/FieldDialog.h"

// Parameters > Simulation: batch length and the game's probabilities.
class CSimulPar : public CFieldDialog {
    Q_OBJECT
public:
    explicit CSimulPar(QWidget* parent = nullptr);

    int numberOfCycles = 0;
    double qualityLimit = 0.0;
    double probNewPhoneme = 0.0;
    double probCleanUp = 0.0;
    // The founders of the next new document; no parameter of the games.
    int newDocumentAgents = 20;
};
