#pragma once

class CVornixDoc;
class QWidget;

// The document commands that need a window: the parameter and agent dialogs
// and the file question of Log Agents. Each takes the document whose command
// was chosen and the window that owns the dialog. The parameters are
// program-wide; only this document is marked modified.
namespace DocCommands {

void OnAgentAdd(CVornixDoc& doc);
void OnAgentRemove(CVornixDoc& doc, QWidget* owner);
void OnParametersAgent(CVornixDoc& doc, QWidget* owner);
void OnParametersSimulation(CVornixDoc& doc, QWidget* owner);
// The same with the founders of the next new document, which the dialog
// also shows and sets.
void OnParametersSimulation(CVornixDoc& doc, QWidget* owner, int& founders);
void OnParametersSynthesise(CVornixDoc& doc, QWidget* owner);
void OnParametersDistance(CVornixDoc& doc, QWidget* owner);
void OnParametersStatistics(CVornixDoc& doc, QWidget* owner);
// Asks for a file (the open dialog: a new name may be typed, ".vow" is added
// to a name without extension) and writes the agent dump into it.
void OnLogAgents(CVornixDoc& doc, QWidget* owner);

}  // namespace DocCommands
