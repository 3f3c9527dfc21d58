#pragma once

#include <limits>

// The state of a document's last game and its switches: what the transcript
// shows, what the game log and the sound are told, and the games played.
// The document is one (it derives from it), and a checkpoint stores one, so
// a field added here travels in checkpoints once it is added to
// forEachGameStateField below as well.
struct GameState {
    int logGames = 0;
    int soundOn = 1;
    int continuousPlay = 0;
    int agentCountChange = 0;
    int hearerPhonemeCount = 0;
    int speakerPhonemeCount = 0;
    double averageSuccess = 1.0;
    char speakerSymbol = 0;
    char hearerSymbol = 0;
    int hearerIndex = -1;
    int speakerIndex = -1;
    int lastResult = 1;
    // Games played since the document was made or opened (a vowel-system
    // file does not store it; a checkpoint does).
    long long gamesPlayed = 0;
};

// The games since the measurement a table was told of before the last one,
// and how many of them succeeded: what a table's success share covers,
// counted game by game. A measurement at the game of a written row shares
// that row's window. Unknown after a checkpoint that did not store it, until
// the next measurement begins a new window.
struct SuccessWindow {
    long long games = 0;
    long long won = 0;
    bool known = true;
    // A row was written at the last game counted: the window still says what
    // that row said, and the next game begins a new one.
    bool written = false;

    void gamePlayed(bool success)
    {
        if (written)
            *this = {};
        games += 1;
        won += success ? 1 : 0;
    }

    // NaN when the window holds no game or is unknown.
    double share() const
    {
        if (!known || games <= 0)
            return std::numeric_limits<double>::quiet_NaN();
        return static_cast<double>(won) / static_cast<double>(games);
    }
};

// Visits every field of the game state in the order a checkpoint stores
// them (document/Checkpoint.h).
template <typename State, typename Visit>
void forEachGameStateField(State& g, Visit&& visit)
{
    visit(g.logGames);
    visit(g.soundOn);
    visit(g.continuousPlay);
    visit(g.agentCountChange);
    visit(g.hearerPhonemeCount);
    visit(g.speakerPhonemeCount);
    visit(g.averageSuccess);
    visit(g.speakerSymbol);
    visit(g.hearerSymbol);
    visit(g.hearerIndex);
    visit(g.speakerIndex);
    visit(g.lastResult);
    visit(g.gamesPlayed);
}

// A field added to GameState and not to the list above fails here (nine
// ints, a double, two bytes and their padding, a long long).
static_assert(sizeof(GameState) == 9 * 4 + 8 + 2 + 2 + 8, "every field of GameState must be visited");
