/*
 * Binds four parameters to the dialog's members by control number.
 */
#include "app/simulpar.h"

CSimulPar::CSimulPar(QWidget* parent) : CFieldDialog(tr("Simulation parameters"), parent)
{
    addParameterField(1004, &Parameters::numberOfCycles, &numberOfCycles);
    addParameterField(1005, &Parameters::qualityLimit, &qualityLimit);
    addParameterField(1006, &Parameters::probNewPhoneme, &probNewPhoneme);
    addParameterField(1011, &Parameters::probCleanUp, &probCleanUp);
    // 1006 comes before 1005 here, the reverse of the order in which they are added.
    setValidationOrder({1004, 1006, 1005, 1011});
    finish(ButtonPlace::TopRight, 187, 80);
}
