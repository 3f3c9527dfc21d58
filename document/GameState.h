#pragma once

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
