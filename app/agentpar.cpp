#include "app/agentpar.h"

CAgentPar::CAgentPar(QWidget* parent) : CFieldDialog(tr("Agent parameters"), parent)
{
    addNumberField(1003, tr("Stepsize young agent:"), &stepSizeYoung, 0, 1);
    addNumberField(1015, tr("Stepsize of old agent:"), &stepSizeOld, 0, 1);
    addNumberField(1012, tr("Chance of dying:"), &chanceOfDying, 0, 1);
    addNumberField(1013, tr("Chance of new agent:"), &chanceOfNewAgent, 0, 1);
    addNumberField(1016, tr("Speed of aging:"), &speedOfAging, 0, 1);
    addGap();
    addNumberField(1031, tr("Lambda:"), &lambda, 0, 1);
    setValidationOrder({1003, 1012, 1013, 1016, 1015, 1031});
    finish(ButtonPlace::TopRight, 187, 129);
}
