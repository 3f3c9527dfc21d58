#include "app/synthpar.h"

CSynthPar::CSynthPar(QWidget* parent) : CFieldDialog(tr("Synthesiser parameters"), parent)
{
    addNumberField(1001, tr("Articulator noise"), &articulatorNoise, 0, 1);
    addNumberField(1002, tr("Formant noise"), &formantNoise, 0, 1);
    setValidationOrder({1002, 1001});
    finish(ButtonPlace::TopRight, 187, 48);
}
