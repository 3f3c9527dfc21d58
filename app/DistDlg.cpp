#include "app/DistDlg.h"

CDistDlg::CDistDlg(QWidget* parent) : CFieldDialog(tr("Distance parameters"), parent)
{
    addNumberField(1000, tr("Importance of distance:"), &distanceImportance, 0, 10);
    addNumberField(1001, tr("Distance threshold:"), &distanceThreshold, 0, 10);
    setValidationOrder({1001, 1000});
    finish(ButtonPlace::Bottom, 135, 66);
}
