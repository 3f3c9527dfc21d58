#pragma once

#include "app/FieldDialog.h"

// Parameters > Synthesise: the noise on articulation and on formants.
class CSynthPar : public CFieldDialog {
    Q_OBJECT
public:
    explicit CSynthPar(QWidget* parent = nullptr);

    double articulatorNoise = 0.0;
    double formantNoise = 0.0;
};
