#include "app/DocCommands.h"

#include <QDialog>
#include <QFile>
#include <QObject>

#include "app/DistDlg.h"
#include "app/FileDialogs.h"
#include "app/Modal.h"
#include "app/StatDlg.h"
#include "app/agdeldlg.h"
#include "app/agentpar.h"
#include "app/simulpar.h"
#include "app/synthpar.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "model/Statistics.h"

namespace DocCommands {

void OnAgentAdd(CVornixDoc& doc)
{
    doc.OnAgentAdd();
}

void OnAgentRemove(CVornixDoc& doc, QWidget* owner)
{
    CAgDelDlg dlg(owner);
    // Opens on the agent count: one past the last agent, so OK at once
    // removes nothing.
    dlg.agentIndex = doc.population.getCount();
    if (runModal(dlg) == QDialog::Accepted)
        doc.removeAgent(dlg.agentIndex);
    else
        doc.UpdateAllViews();
}

void OnParametersAgent(CVornixDoc& doc, QWidget* owner)
{
    CAgentPar dlg(owner);
    dlg.stepSizeYoung = params.stepSizeYoung;
    dlg.stepSizeOld = params.stepSizeOld;
    dlg.chanceOfDying = params.chanceOfDying;
    dlg.chanceOfNewAgent = params.chanceOfNewAgent;
    dlg.speedOfAging = params.speedOfAging;
    dlg.lambda = params.lambda;
    if (runModal(dlg) != QDialog::Accepted)
        return;
    params.stepSizeYoung = dlg.stepSizeYoung;
    params.stepSizeOld = dlg.stepSizeOld;
    params.chanceOfDying = dlg.chanceOfDying;
    params.chanceOfNewAgent = dlg.chanceOfNewAgent;
    params.speedOfAging = dlg.speedOfAging;
    params.lambda = dlg.lambda;
    doc.SetModifiedFlag(true);
}

void OnParametersSimulation(CVornixDoc& doc, QWidget* owner)
{
    CSimulPar dlg(owner);
    dlg.numberOfCycles = params.numberOfCycles;
    dlg.qualityLimit = params.qualityLimit;
    dlg.probNewPhoneme = params.probNewPhoneme;
    dlg.probCleanUp = params.probCleanUp;
    if (runModal(dlg) != QDialog::Accepted)
        return;
    params.numberOfCycles = dlg.numberOfCycles;
    params.qualityLimit = dlg.qualityLimit;
    params.probNewPhoneme = dlg.probNewPhoneme;
    params.probCleanUp = dlg.probCleanUp;
    doc.SetModifiedFlag(true);
}

void OnParametersSynthesise(CVornixDoc& doc, QWidget* owner)
{
    CSynthPar dlg(owner);
    dlg.articulatorNoise = params.articulatorNoise;
    dlg.formantNoise = params.formantNoise;
    if (runModal(dlg) != QDialog::Accepted)
        return;
    params.articulatorNoise = dlg.articulatorNoise;
    params.formantNoise = dlg.formantNoise;
    doc.SetModifiedFlag(true);
}

void OnParametersDistance(CVornixDoc& doc, QWidget* owner)
{
    // The distance parameters are not stored in a document file, so a change
    // leaves the document unmodified.
    (void)doc;
    CDistDlg dlg(owner);
    dlg.distanceImportance = params.distanceImportance;
    dlg.distanceThreshold = params.distanceThreshold;
    if (runModal(dlg) != QDialog::Accepted)
        return;
    params.distanceImportance = dlg.distanceImportance;
    params.distanceThreshold = dlg.distanceThreshold;
}

void OnParametersStatistics(CVornixDoc& doc, QWidget* owner)
{
    (void)doc;
    CStatDlg dlg(owner);
    dlg.imitatedPhonemesAdded = statistics.imitatedPhonemesAdded;
    dlg.randomPhonemesAdded = statistics.randomPhonemesAdded;
    dlg.phonemesShifted = statistics.phonemesShifted;
    dlg.badPhonemesDeleted = statistics.badPhonemesDeleted;
    dlg.phonemesMerged = statistics.phonemesMerged;
    runModal(dlg);
}

void OnLogAgents(CVornixDoc& doc, QWidget* owner)
{
    const QString path = askFileName(owner, FileQuestion::LogAgents, QString());
    if (path.isEmpty())
        return;
    // The user asked for this file: say so when it could not be written rather
    // than leave them with a dump that is not there.
    std::string error;
    if (!doc.writeAgentDump(QFile::encodeName(path).toStdString(), error))
        showMessage(owner, QMessageBox::Warning,
                    QObject::tr("The agents could not be written to %1.").arg(path) + "\n" +
                        QString::fromStdString(error));
}

}  // namespace DocCommands
