/*
 * Binds two distance fields to their simulation parameters and puts 1001 before 1000 in the
 * validation order.
 */
#include "app/DistDlg.h"

CDistDlg::CDistDlg(QWidget* parent) : CFieldDialog(tr("Distance parameters"), parent)
{
    addParameterField(1000, &Parameters::distanceImportance, &distanceImportance);
    addParameterField(1001, &Parameters::distanceThreshold, &distanceThreshold);
    setValidationOrder({1001, 1000});
    finish(ButtonPlace::Bottom, 135, 66);
}
