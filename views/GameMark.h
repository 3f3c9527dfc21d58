#pragma once

class CVornixDoc;
class PaintSurface;
class PlotFrame;

// The game just played, as the window shows it at a slow pace: the two vowels
// ringed in the vowel space (the speaker's in one colour, the hearer's in
// another) and the two agents in the agent space. It is taken when the game
// ends, before births and deaths can move the agents' indices, so it shows
// what was played even when an agent has died since.
struct GameMark {
    const CVornixDoc* document = nullptr;  // null: nothing marked
    int agent[2] = {-1, -1};               // speaker, hearer
    bool hasVowel[2] = {false, false};
    double f2Prime[2] = {0.0, 0.0};
    double f1[2] = {0.0, 0.0};
    double posX[2] = {0.0, 0.0};
    double posY[2] = {0.0, 0.0};
};

// The last game of a document, read from its game state; nothing marked when
// no game has been played.
GameMark takeGameMark(const CVornixDoc& doc);

// The one mark of the program (one game is watched at a time).
void setGameMark(const GameMark& mark);
void clearGameMark();
const GameMark& gameMark();

// Rings drawn over a plot, in the plot's marker font; vowels only of the
// agents in [first, end), which the vowel view covers.
void drawGameMarkVowels(PaintSurface& surface, const PlotFrame& frame, const CVornixDoc* doc,
                        int first, int end);
void drawGameMarkAgents(PaintSurface& surface, const PlotFrame& frame, const CVornixDoc* doc);
