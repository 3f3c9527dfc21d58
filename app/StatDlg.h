#pragma once

#include "app/FieldDialog.h"

// Parameters > Statistics: the process-wide counters, read only.
class CStatDlg : public CFieldDialog {
    Q_OBJECT
public:
    explicit CStatDlg(QWidget* parent = nullptr);

    int imitatedPhonemesAdded = 0;
    int randomPhonemesAdded = 0;
    int phonemesShifted = 0;
    int badPhonemesDeleted = 0;
    int phonemesMerged = 0;
};
