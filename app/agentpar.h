#pragma once

#include "app/FieldDialog.h"

// Parameters > Agent: step sizes, ageing, births, deaths and lambda.
class CAgentPar : public CFieldDialog {
    Q_OBJECT
public:
    explicit CAgentPar(QWidget* parent = nullptr);

    double stepSizeYoung = 0.0;
    double stepSizeOld = 0.0;
    double chanceOfDying = 0.0;
    double chanceOfNewAgent = 0.0;
    double speedOfAging = 0.0;
    double lambda = 0.0;
};
