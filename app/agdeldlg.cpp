#include "app/agdeldlg.h"

CAgDelDlg::CAgDelDlg(QWidget* parent) : CFieldDialog(tr("Agent deletion"), parent)
{
    setLabelsAbove(true);
    addIntegerField(1000, tr("Agent to delete:"), &agentIndex, 0, 5000);
    finish(ButtonPlace::Right, 136, 44);
}
