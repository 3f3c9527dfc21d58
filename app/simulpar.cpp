/*
 * Builds the simulation parameters dialog by tying each numbered field to a member, then setting
 * the validation order and the layout.
 */
#include "app/simulpar.h"

CSimulPar::CSimulPar(QWidget* parent) : CFieldDialog(tr("Simulation parameters"), parent)
{
    addParameterField(1004, &Parameters::numberOfCycles, &numberOfCycles);
    addParameterField(1005, &Parameters::qualityLimit, &qualityLimit);
    addParameterField(1006, &Parameters::probNewPhoneme, &probNewPhoneme);
    addParameterField(1011, &Parameters::probCleanUp, &probCleanUp);
    addGap();
    addIntegerField(1040, tr("Agents of a new document"), &newDocumentAgents, 0, 5000);
    // Not the order of adding: 1006 comes before 1005.
    setValidationOrder({1004, 1006, 1005, 1011, 1040});
    finish(ButtonPlace::TopRight, 187, 96);
}
