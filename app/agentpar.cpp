/*
 * Binds six parameters to the dialog's members by control number, then sets checking order and
 * layout.
 */
#include "app/agentpar.h"

CAgentPar::CAgentPar(QWidget* parent) : CFieldDialog(tr("Agent parameters"), parent)
{
    addParameterField(1003, &Parameters::stepSizeYoung, &stepSizeYoung);
    addParameterField(1015, &Parameters::stepSizeOld, &stepSizeOld);
    addParameterField(1012, &Parameters::chanceOfDying, &chanceOfDying);
    addParameterField(1013, &Parameters::chanceOfNewAgent, &chanceOfNewAgent);
    addParameterField(1016, &Parameters::speedOfAging, &speedOfAging);
    addGap();
    addParameterField(1031, &Parameters::lambda, &lambda);
    // Not the order of the fields above: 1015 is added second but stands fifth here.
    setValidationOrder({1003, 1012, 1013, 1016, 1015, 1031});
    finish(ButtonPlace::TopRight, 187, 129);
}
