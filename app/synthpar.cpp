/*
 * Binds two noise parameters to the dialog's members, listing 1002 first for validation though
 * 1001 is added first.
 */
#include "app/synthpar.h"

CSynthPar::CSynthPar(QWidget* parent) : CFieldDialog(tr("Synthesiser parameters"), parent)
{
    addParameterField(1001, &Parameters::articulatorNoise, &articulatorNoise);
    addParameterField(1002, &Parameters::formantNoise, &formantNoise);
    setValidationOrder({1002, 1001});
    finish(ButtonPlace::TopRight, 187, 48);
}
