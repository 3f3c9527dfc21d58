#pragma once

#include <QString>

// The text drawn for an agent's letter byte. The bytes are the classic
// Windows-1252 character set: 128-159 are its typographic characters and
// 160-255 Latin-1. Codes with no visible character there (127, the five
// holes 129, 141, 143, 144, 157, the no-break space 160 and the soft hyphen
// 173) get Greek capitals, which no other agent uses, so every agent from a to the 159th stays readable and distinct. Code
// 0 draws nothing; the byte itself is what the model stores and logs.
QString agentLabelText(char letter);

// How the program names an agent wherever it shows one (the agent space, the
// vowel plots' labels and headings, the transcript, the tooltips and the
// Phoneme Information): by its letter (the default, readable up to a few
// dozen agents) or by its number, the index the runner's commands take.
enum class AgentNames { Letter = 0, Number = 1 };
void setAgentNames(AgentNames names);
AgentNames agentNames();
// Agent index as agentNames() says.
QString agentName(int index);
// Agent index with both names, for a tooltip or a dialog: "Ä (number 130)",
// or "130" when numbers are chosen.
QString agentFullName(int index);
