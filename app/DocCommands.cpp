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

namespace {

// The dialog shows the values of the simulation the document plays in (every
// document of the window shares them); OK writes them all back at once and,
// unless they travel in no file, marks this document modified.
// extra(dialog, false) before it shows, extra(dialog, true) after OK: for
// the fields that are no parameters.
template <class Dialog, class Extra = void (*)(Dialog&, bool)>
void editParameters(CVornixDoc& doc, QWidget* owner, Extra extra = [](Dialog&, bool) {})
{
    Dialog dlg(owner);
    Parameters& params = doc.simulation().params;
    dlg.loadParameters(params);
    extra(dlg, false);
    if (runModal(dlg) != QDialog::Accepted)
        return;
    dlg.storeParameters(params);
    extra(dlg, true);
    if (dlg.marksModified())
        doc.SetModifiedFlag(true);
}

}  // namespace

void OnAgentAdd(CVornixDoc& doc)
{
    doc.OnAgentAdd();
}

void OnAgentRemove(CVornixDoc& doc, QWidget* owner)
{
    CAgDelDlg dlg(owner);
    // Opens on the agent count: one past the last agent, so OK at once
    // removes nothing.
    dlg.agentIndex = doc.population().getCount();
    if (runModal(dlg) == QDialog::Accepted)
        doc.removeAgent(dlg.agentIndex);
    else
        doc.UpdateAllViews();
}

void OnParametersAgent(CVornixDoc& doc, QWidget* owner)
{
    editParameters<CAgentPar>(doc, owner);
}

void OnParametersSimulation(CVornixDoc& doc, QWidget* owner)
{
    int founders = CVornixDoc::newDocumentAgents;
    OnParametersSimulation(doc, owner, founders);
}

void OnParametersSimulation(CVornixDoc& doc, QWidget* owner, int& founders)
{
    editParameters<CSimulPar>(doc, owner, [&](CSimulPar& dlg, bool accepted) {
        if (accepted)
            founders = dlg.newDocumentAgents;
        else
            dlg.newDocumentAgents = founders;
    });
}

void OnParametersSynthesise(CVornixDoc& doc, QWidget* owner)
{
    editParameters<CSynthPar>(doc, owner);
}

void OnParametersDistance(CVornixDoc& doc, QWidget* owner)
{
    editParameters<CDistDlg>(doc, owner);
}

void OnParametersStatistics(CVornixDoc& doc, QWidget* owner)
{
    const Statistics& statistics = doc.simulation().statistics;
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
    const std::string target = QFile::encodeName(path).toStdString();
    ReadOnlyFile readOnly;
    if (!agreeToReplace(owner, target, readOnly))
        return;
    std::string error;
    if (!doc.writeAgentDump(target, error, readOnly))
        showMessage(owner, QMessageBox::Warning,
                    QObject::tr("The agents could not be written to %1.").arg(path) + "\n" +
                        QFile::decodeName(QByteArray::fromStdString(error)));
}

}  // namespace DocCommands
