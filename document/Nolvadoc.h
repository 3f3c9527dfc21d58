#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "model/Array.h"
#include "document/Checkpoint.h"
#include "document/DocumentBase.h"
#include "document/GameState.h"
#include "document/LatestMeasurement.h"
#include "model/Agent.h"
#include "model/Population.h"
#include "model/Simulation.h"
#include "model/VowelSystem.h"
#include "io/FileReplacement.h"
#include "sound/VowelPlayer.h"

class GameHistory;

// One population of agents playing in a simulation (model/Simulation): the
// agents, the state of its last game, and the switches for logging, sound and
// continuous play. The parameters, the generator, the counters, the pulse
// countdown and the game log are the simulation's, which the document reaches
// by simulation(); documents of one simulation share them.
class CVornixDoc : public DocumentBase, public GameState {
public:
    // The simulation must outlive the document.
    explicit CVornixDoc(Simulation& sim);
    ~CVornixDoc() override;

    Simulation& simulation() const { return *sim; }

    // The agents, to read. They change only through the operations of this
    // document (the game cycle, and the agent operations below), which keep
    // what is remembered about them right.
    const Population& population() const { return agents; }

    // The game state (logGames, soundOn, speakerIndex, gamesPlayed, ...) is
    // the document's own, from GameState.
    VowelPlayer vowelPlayer;

    // File New: reset, then the founders scattered in two groups, the first
    // half around (3, 3) and the rest around (7, 7); 20 unless asked for
    // more or fewer (at most newDocumentMostAgents).
    static constexpr int newDocumentAgents = 20;
    static constexpr int newDocumentMostAgents = 5000;
    bool OnNewDocument(int founders = newDocumentAgents);
    // File Open, of a vowel-system file or a checkpoint (told apart by the
    // checkpoint's magic). A checkpoint gives the document and its
    // simulation back as they were saved, drawing nothing; a vowel-system
    // file resets the game state and draws new places. On failure the
    // document is left exactly as it was and error holds the text to show
    // ("Unexpected file format." or the system's text).
    bool OnOpenDocument(const std::string& path, std::string& error);
    // The same for a run that starts from the file: from a checkpoint it
    // takes everything but the random generator, which goes on as it is, so
    // that runs of several seeds from one checkpoint are several runs.
    enum class Generator { FromFile, KeepOwn };
    // And for a run that goes on where a checkpoint of itself stood: the game
    // log, which an open empties, goes on as it is.
    enum class GameLogAtOpen { Restart, GoOn };
    bool OnOpenDocument(const std::string& path, std::string& error, Generator generator,
                        GameLogAtOpen log = GameLogAtOpen::Restart);
    // Save / Save As. Writes a new file and replaces the old one only when it
    // is complete; on failure the old file is intact and error says why. A
    // read-only file is replaced only when the user agreed to it.
    bool OnSaveDocument(const std::string& path, std::string& error,
                        ReadOnlyFile readOnly = ReadOnlyFile::Refuse);
    // Writes a checkpoint (document/Checkpoint): the population as it is,
    // with places and notices, the game state and count, and the whole
    // simulation (parameters, generator state and draw count, pulse
    // countdown, counters). Opening it, in this or another process, goes on
    // exactly where this run stands. Replaces the file as a save does.
    bool OnSaveCheckpoint(const std::string& path, std::string& error,
                          ReadOnlyFile readOnly = ReadOnlyFile::Refuse);
    // Whether the document came from a checkpoint or was last saved as one
    // (a vowel-system file opened or saved makes it false): File > Save then
    // writes a checkpoint again.
    bool isCheckpoint() const { return fromCheckpoint; }
    // The checkpoint's contents as the document and its simulation stand.
    CheckpointContents checkpoint() const;
    void DeleteContents();

    void resetGameState();
    void writeGameLogLine();
    // The writing half of Log Agents: the dump of every agent's vowels,
    // replacing a file as a save does. False with error set when the file
    // cannot be written.
    bool writeAgentDump(const std::string& path, std::string& error,
                        ReadOnlyFile readOnly = ReadOnlyFile::Refuse) const;

    // The game cycle.
    void playOneGame();
    int choosePartner(int speaker);
    std::size_t partnerSumsMemory() const { return agents.partnerSumsMemory(); }
    void OnGamesSingle();
    void OnGamesMultiple();
    // One step of continuous play while continuousPlay is set; nothing
    // otherwise.
    void continuousStep();
    void OnContinuous();

    // The vowel system of the population now, with the games played and the
    // average success. Draws nothing and changes nothing.
    VowelSystemMeasurement measure(const MeasureOptions& options = {}) const;
    // The games since the last measurement a table was told of, and their
    // successes (checkpoints keep them, so a run that goes on from one
    // writes the same shares). A table that writes a measurement's row
    // ends the window: the next game begins another.
    const SuccessWindow& successWindow() const { return sinceMeasured; }
    void measurementWritten() { sinceMeasured.written = true; }
    // The one measurement that the front end's plots, tables and status line
    // show, measured again as often as its time share allows.
    LatestMeasurement& latestMeasurement() const { return shown; }

    // Agent > Add: a new agent of the simulation (two position draws);
    // Agent > Remove once its dialog ended with OK.
    void OnAgentAdd();
    void removeAgent(int index);

    // The other changes to the population. Each marks the document modified
    // and redraws the views; an index that names no agent ends the process
    // (as every bad index does), except for removeAgent, which ignores it.
    void addAgent(const Agent& agent);
    void moveAgent(int index, double x, double y);
    void replaceAgent(int index, const Agent& agent);
    void loadPopulation(Array<Agent> population);
    // Any other change to one agent (its repertoire, say); a change of its
    // place is seen. Marks the document modified, does not redraw.
    template <typename Edit>
    void editAgent(int index, Edit&& change)
    {
        agents.edit(index, std::forward<Edit>(change));
        SetModifiedFlag(true);
    }
    // The transcript's notice of an agent's newest vowel: true once per vowel
    // added, with the vowel in out.
    bool takeAddedPhoneme(int index, Phoneme& out) { return agents.takeAddedPhoneme(index, out); }
    // For the views: show gets agent index to draw, and clears the notices
    // drawing takes (the new and used flags of its vowels). Showing does not
    // mark the document modified.
    template <typename Show>
    void showAgent(int index, Show&& show)
    {
        agents.edit(index, std::forward<Show>(show));
    }
    // The history of the population from the document's first game (or from
    // the moment it is opened), for a front end that charts it: kept once
    // asked for, then after every game, measured no more often than its
    // budget allows. Keeping it draws nothing and changes no game.
    void keepHistory();
    GameHistory* history() { return historyRecord.get(); }
    const GameHistory* history() const { return historyRecord.get(); }

    // Told after every game of a Multiple batch (games done, games in the
    // batch), so a front end can show progress; empty by default.
    std::function<void(int done, int total)> batchProgress;
    // Asked from batchProgress: the batch ends after the game just played.
    // The games played so far stay, and the views are told as at the end.
    void stopBatch() { batchStopRequested = true; }

private:
    SuccessWindow sinceMeasured;
    // Successful games since the document was made or opened: a chart that
    // keeps its own points takes its shares from the differences.
    long long gamesWon = 0;
    // The birth before a game and the deaths after it.
    void birth();
    void deaths();
    // A game needs a speaker and a hearer.
    bool canPlay() const { return agents.getCount() >= 2; }
    void resetGameStateOnly();
    // One step of Single or continuous play: birth, game, refresh, the sound
    // when asked for and switched on, deaths, the log line.
    void playStep(bool withSound);
    void playSingleGameSound();

    Simulation* sim;
    Population agents;
    bool batchStopRequested = false;
    bool fromCheckpoint = false;
    std::unique_ptr<GameHistory> historyRecord;
    // What the views show; keeping it changes nothing of the document.
    mutable LatestMeasurement shown;
};

// agentSpaceSize above it, 0.0 below 0, otherwise x: keeps a scattered agent
// inside the agent space.
double clampToSpace(double x);
