#pragma once

#include <QString>

// The text drawn for an agent's letter byte. The bytes are the classic
// Windows-1252 character set: 128-159 are its typographic characters and
// 160-255 Latin-1. Codes with no visible character there (127, the five
// holes 129, 141, 143, 144, 157, the no-break space 160 and the soft hyphen
// 173) get Greek capitals, which no other agent uses, so every agent from a to the 159th stays readable and distinct. Code
// 0 draws nothing; the byte itself is what the model stores and logs.
QString agentLabelText(char letter);
