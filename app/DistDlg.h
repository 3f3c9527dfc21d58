#pragma once

#include "app/FieldDialog.h"

// Parameters > Distance: how strongly nearness picks the partner.
class CDistDlg : public CFieldDialog {
    Q_OBJECT
public:
    explicit CDistDlg(QWidget* parent = nullptr);

    double distanceImportance = 0.0;
    double distanceThreshold = 0.0;
};
