#pragma once

#include "app/FieldDialog.h"

// Agent > Remove: which agent to delete, counting from 0.
class CAgDelDlg : public CFieldDialog {
    Q_OBJECT
public:
    explicit CAgDelDlg(QWidget* parent = nullptr);

    int agentIndex = 0;
};
