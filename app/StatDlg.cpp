/*
 * Builds the statistics dialog by tying each label and control number to the address of a counter
 * member, then calls finish after the last field.
 */
#include "app/StatDlg.h"

CStatDlg::CStatDlg(QWidget* parent) : CFieldDialog(tr("Statistics"), parent)
{
    addReadOnlyField(1018, tr("Imitated phonemes added:"), &imitatedPhonemesAdded);
    addReadOnlyField(1022, tr("Random phonemes added:"), &randomPhonemesAdded);
    addReadOnlyField(1021, tr("Phonemes Shifted:"), &phonemesShifted);
    addReadOnlyField(1019, tr("Bad phonemes deleted:"), &badPhonemesDeleted);
    addReadOnlyField(1020, tr("Phonemes merged:"), &phonemesMerged);
    finish(ButtonPlace::Bottom, 150, 145);
}
