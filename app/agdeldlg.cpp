/*
 * Declares the dialog's single integer field, bound to agentIndex and bounded by the two
 * agent-number limits.
 */
#include "app/agdeldlg.h"

#include "document/ParameterTable.h"

CAgDelDlg::CAgDelDlg(QWidget* parent) : CFieldDialog(tr("Agent deletion"), parent)
{
    setLabelsAbove(true);
    addIntegerField(1000, tr("Agent to delete:"), &agentIndex, agentToDeleteLowest,
                    agentToDeleteHighest);
    finish(ButtonPlace::Right, 136, 44);
}
