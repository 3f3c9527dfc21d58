#pragma once

#include <QString>

#include <memory>
#include <string>

#include "io/FileReplacement.h"

class QFileDialog;
class QWidget;

// The three file questions of the program.
enum class FileQuestion {
    Open,       // File Open: an existing file
    SaveAs,     // File Save As: a new or existing name, overwriting is confirmed
    LogAgents,  // Log Agents: a new or existing name; ".vow" added
};

// The dialog for a question, set up but not shown. Every file is listed: the
// document files have no extension of their own.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, FileQuestion question,
                                            const QString& suggestedName);

// Shows the dialog (through runModal); the chosen path, or empty when the user
// cancelled.
QString askFileName(QWidget* owner, FileQuestion question, const QString& suggestedName);

// Before a file is replaced: a read-only one is replaced only when the user
// says so, as an editor asks. False when the user declined; readOnly is what
// to pass on to the writing.
bool agreeToReplace(QWidget* owner, const std::string& path, ReadOnlyFile& readOnly);
