#include "app/simulpar.h"

CSimulPar::CSimulPar(QWidget* parent) : CFieldDialog(tr("Simulation parameters"), parent)
{
    addIntegerField(1004, tr("Number of cycles"), &numberOfCycles, 1, 50000);
    addNumberField(1005, tr("Quality limit"), &qualityLimit, 0, 1);
    addNumberField(1006, tr("Probability of new phoneme"), &probNewPhoneme, 0, 1);
    addNumberField(1011, tr("Probability of cleaning up"), &probCleanUp, 0, 1);
    setValidationOrder({1004, 1006, 1005, 1011});
    finish(ButtonPlace::TopRight, 187, 80);
}
