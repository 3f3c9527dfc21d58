/*
 * Plays the games of a population and keeps the document's state around them: new, opened and
 * saved files, counts, log and sound. playStep() and OnGamesMultiple() both run a birth, then
 * playOneGame(), then deaths(), which relies on the speaker and hearer indices the game left
 * behind. Parameters, random generator and log belong to the Simulation, which is held by pointer
 * and must outlive the document. The births, games and deaths draw from its one generator, so the
 * order of draws decides how a run goes.
 */
#include "document/Nolvadoc.h"

#include <cstdio>

#include "document/FieldParser.h"
#include "document/GameHistory.h"
#include "document/VowelFile.h"
#include "model/Counting.h"
#include "model/Synthesiser.h"
#include "model/VowelSymbol.h"

namespace {

constexpr double singleGameDuration = 0.3;
constexpr double speakerPitch = 120.0;
constexpr double hearerPitch = 140.0;

// Text outputs: doubles as "%g" with precision 6.
std::string logNumber(double value)
{
    return formatGeneral(value, 6);
}

}  // namespace

// A NaN fails both comparisons and becomes 0, so the result always lies within the space.
double clampToSpace(double x)
{
    if (x > agentSpaceSize)
        return agentSpaceSize;
    if (x >= 0.0)
        return x;
    return 0.0;
}

CVornixDoc::CVornixDoc(Simulation& sim) : sim(&sim) {}

CVornixDoc::~CVornixDoc() = default;

void CVornixDoc::DeleteContents()
{
    agents.clear();
}

// Logging, continuous play and the symbols of the last game keep their values here.
void CVornixDoc::resetGameStateOnly()
{
    averageSuccess = 1.0;
    lastResult = 1;
    soundOn = 1;
    speakerIndex = -1;
    hearerIndex = -1;
    gamesPlayed = 0;
    // A fresh window is known but holds no game, so its share is NaN until the first game is
    // played.
    sinceMeasured = {};
    gamesWon = 0;
    // The games count from 0 again: so does the history.
    if (historyRecord)
        historyRecord = std::make_unique<GameHistory>();
}

void CVornixDoc::keepHistory()
{
    // A second call must not replace the record, or the points gathered so far would be lost.
    if (historyRecord)
        return;
    historyRecord = std::make_unique<GameHistory>();
    // Takes the starting point at once, so the history begins with the population before its next
    // game.
    historyRecord->sample(*this);
}

void CVornixDoc::resetGameState()
{
    // A new document puts these six back to their start-up values; the
    // others keep what the user set. The list is the program's own rule, not
    // a property of a parameter's row: three of the six have no row in the
    // parameter table at all, so it stays written out here.
    const Parameters startup;
    Parameters& params = sim->params;
    params.qualityLimit = startup.qualityLimit;
    params.cleanUpMinUses = startup.cleanUpMinUses;
    params.reservedRate = startup.reservedRate;
    params.randomPhonemeTrials = startup.randomPhonemeTrials;
    params.articulatorNoise = startup.articulatorNoise;
    params.formantNoise = startup.formantNoise;
    resetGameStateOnly();
}

bool CVornixDoc::OnNewDocument(int founders)
{
    continuousPlay = 0;
    fromCheckpoint = false;
    DeleteContents();
    SetPathName(std::string());
    sim->log.restart();
    resetGameState();

    // The default agents draw random positions (two draws each) that the
    // scattering below replaces; the draws still happen, in this order.
    Array<Agent> scattered;
    // Of an odd number of founders, the group around (7, 7) has the one
    // more.
    for (int i = 0; i < founders; ++i)
        scattered.append(Agent(*sim));
    // With 5 founders, agents 0 and 1 scatter around (3, 3) and agents 2 to 4 around (7, 7). All
    // agents are made before any position is drawn here, so merging the two loops would change the
    // sequence of random draws.
    for (int i = 0; i < scattered.getCount(); ++i) {
        const double mean = i < founders / 2 ? 3.0 : 7.0;
        Agent& agent = scattered.at(i);
        // x is drawn before y. A draw outside the space lands on its edge: -0.4 becomes 0.
        agent.posX = clampToSpace(sim->random.gaussianDeviate(mean, 2.0));
        agent.posY = clampToSpace(sim->random.gaussianDeviate(mean, 2.0));
    }
    agents.load(std::move(scattered));
    SetModifiedFlag(false);
    UpdateAllViews();
    return true;
}

bool CVornixDoc::OnOpenDocument(const std::string& path, std::string& error)
{
    return OnOpenDocument(path, error, Generator::FromFile);
}

bool CVornixDoc::OnOpenDocument(const std::string& path, std::string& error, Generator generator,
                                GameLogAtOpen log)
{
    // Everything is read before anything changes, so a bad file leaves this
    // document, the parameters and the random generator as they were.
    if (isCheckpointFile(path)) {
        CheckpointContents checkpoint;
        if (!readCheckpointFile(path, checkpoint, error))
            return false;
        sim->params = checkpoint.params;
        // With another choice the current generator runs on, while everything else below still
        // comes from the checkpoint.
        if (generator == Generator::FromFile)
            sim->random.restore(checkpoint.randomState, checkpoint.drawCount);
        sim->pulseCountdown = checkpoint.pulseCountdown;
        sim->statistics = checkpoint.statistics;
        // Assigns only the GameState part of the document. That includes continuousPlay, so a
        // checkpoint made during continuous play opens with it switched on.
        static_cast<GameState&>(*this) = checkpoint.game;
        for (int i = 0; i < 5; ++i)
            vowelPlayer.setResonator(i, checkpoint.resonators[i]);
        agents.load(std::move(checkpoint.agents));
        sinceMeasured = checkpoint.success;
        // A checkpoint does not hold this count, so it starts again although gamesPlayed carries
        // on. The history only subtracts one point's count from the next, so the starting value
        // does not matter to it.
        gamesWon = 0;
        // The new record is empty, and the next game gives it its first point.
        if (historyRecord)
            historyRecord = std::make_unique<GameHistory>();
        fromCheckpoint = true;
        SetPathName(path);
        SetModifiedFlag(false);
        if (log == GameLogAtOpen::Restart)
            sim->log.restart();
        UpdateAllViews();
        return true;
    }

    VowelFileContents contents;
    if (!readVowelFile(path, contents, error))
        return false;

    Array<Agent> loaded;
    applyVowelFile(*sim, contents, loaded);
    agents.load(std::move(loaded));
    fromCheckpoint = false;
    // Only the game state is reset: the six parameters a new document resets
    // keep the values the file just gave them.
    resetGameStateOnly();
    SetPathName(path);
    SetModifiedFlag(false);
    if (log == GameLogAtOpen::Restart)
        sim->log.restart();
    UpdateAllViews();
    return true;
}

// Gathers what OnOpenDocument() puts back, so a field added here needs its counterpart there. The
// document is only read, and play can go on afterwards.
CheckpointContents CVornixDoc::checkpoint() const
{
    CheckpointContents c;
    c.params = sim->params;
    c.randomState = sim->random.state();
    c.drawCount = sim->random.drawCount();
    c.pulseCountdown = sim->pulseCountdown;
    c.statistics = sim->statistics;
    c.game = *this;
    for (int i = 0; i < 5; ++i)
        c.resonators[i] = vowelPlayer.resonator(i);
    c.agents = agents.agents();
    c.success = sinceMeasured;
    return c;
}

bool CVornixDoc::OnSaveCheckpoint(const std::string& path, std::string& error, ReadOnlyFile readOnly)
{
    // The path and the modified flag change only once the file is in place, so a failed save
    // leaves the document marked as it was.
    if (!replaceFileContents(path, writeCheckpoint(checkpoint()), error, readOnly))
        return false;
    fromCheckpoint = true;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CVornixDoc::OnSaveDocument(const std::string& path, std::string& error, ReadOnlyFile readOnly)
{
    std::string bytes;
    // The whole file is built in memory first, so a population that cannot be written fails before
    // the file on disk is touched.
    if (!writeVowelFile(sim->params, agents.agents(), bytes, error))
        return false;
    if (!replaceFileContents(path, bytes, error, readOnly))
        return false;
    fromCheckpoint = false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

void CVornixDoc::writeGameLogLine()
{
    const int count = agents.getCount();
    long long phonemes = 0;
    for (int i = 0; i < count; ++i)
        phonemes += agents.at(i).phonemeCount();
    // The count is not zero here: a line follows a game, and deaths() leaves at least one agent.
    // The result is that of the game, but the count and mean are taken after the deaths. Three
    // agents with 4, 5 and 5 phonemes after a success give 3, 1 and 4.66667.
    const double mean = static_cast<double>(phonemes) / static_cast<double>(count);
    sim->log.writeLine(std::to_string(count) + '\t' + std::to_string(lastResult) + '\t' +
                                  logNumber(mean));
}

bool CVornixDoc::writeAgentDump(const std::string& path, std::string& error, ReadOnlyFile readOnly) const
{
    std::string text;
    for (int i = 0; i < agents.getCount(); ++i) {
        const Agent& agent = agents.at(i);
        for (int j = 0; j < agent.phonemes.getCount(); ++j) {
            const Phoneme& p = agent.phonemes.at(j);
            const FormantVector& f = agent.formants.at(j);
            const double ratio = static_cast<double>(p.successCount) / static_cast<double>(p.useCount);
            // F1 in Bark appears twice: once beside F2', and again at the head of the run F1, F2,
            // F3.
            const double values[] = {ratio,           p.position,      p.height,        p.rounding,
                                     hzToBark(f.F1),  barkF2Prime(f),  hzToBark(f.F1),  hzToBark(f.F2),
                                     hzToBark(f.F3)};
            text += p.origin;
            text += '\t';
            for (double v : values) {
                text += logNumber(v);
                text += '\t';
            }
            text += '\n';
        }
        // An empty line closes every agent, even one without phonemes, so the number of a block is
        // the index of its agent.
        text += '\n';
    }
    // Like a save: a dump that fails part-way leaves an earlier file whole.
    return replaceFileContents(path, text, error, readOnly);
}

int CVornixDoc::choosePartner(int speaker)
{
    return agents.choosePartner(*sim, speaker);
}

// The draws come in a fixed order: the speaker, the partner, whatever the game draws, then one for
// the clean-up, which is made whatever its probability. Reordering them would make the same
// generator state play a different run.
void CVornixDoc::playOneGame()
{
    if (!canPlay())
        return;
    speakerIndex = sim->random.indexDraw(agents.getCount());
    hearerIndex = choosePartner(speakerIndex);
    lastResult = agents.playGame(*sim, speakerIndex, hearerIndex);
    const Agent& speaker = agents.at(speakerIndex);
    const Agent& hearer = agents.at(hearerIndex);
    // A running average in which each game weighs a tenth: from the starting 1.0, one failure
    // gives 0.9, a second 0.81, and a success after that 0.829.
    averageSuccess = 0.9 * averageSuccess + 0.1 * lastResult;
    // Read before the clean-up below, which may remove the very phonemes these two agents used.
    speakerSymbol = vowelSymbol(speaker.getCurrentPhoneme());
    hearerSymbol = vowelSymbol(hearer.getCurrentPhoneme());
    speakerPhonemeCount = speaker.phonemeCount();
    hearerPhonemeCount = hearer.phonemeCount();
    // Stops at the largest count instead of overflowing; games can still be played beyond it.
    gamesPlayed = gamesPlayed < largestGamesPlayed ? gamesPlayed + 1 : gamesPlayed;
    if (sinceMeasured.games < largestGamesPlayed)
        sinceMeasured.gamePlayed(lastResult != 0);
    gamesWon += lastResult ? 1 : 0;
    if (sim->random.uniformDraw() < sim->params.probCleanUp)
        agents.removeBadPhonemes(*sim);
    // Comes after the counts and the clean-up, so a point shows the population as this game left
    // it, before any deaths.
    if (historyRecord)
        historyRecord->gamePlayed(*this);
    // Called while speakerIndex and hearerIndex still name the pair that played, as deaths() runs
    // later.
    gamePlayed();
}

// The draw is made whether or not an agent is born. A newborn joins before the game and can
// already take part in it.
void CVornixDoc::birth()
{
    if (sim->random.uniformDraw() < sim->params.chanceOfNewAgent) {
        agents.add(Agent(*sim));
        agentCountChange = countUp(agentCountChange);
    }
}

void CVornixDoc::deaths()
{
    // A population of one or two loses nobody, and no random numbers are drawn for it.
    if (agents.getCount() <= 2)
        return;
    // Both fates are drawn before anyone is removed, so the second draw happens whatever the first
    // one decided. Of three agents two can die, leaving one.
    const bool speakerDies = sim->random.uniformDraw() < sim->params.chanceOfDying;
    const bool hearerDies = sim->random.uniformDraw() < sim->params.chanceOfDying;
    // A copy to correct, since removing the speaker moves later agents down by one: with speaker 2
    // and hearer 5, the hearer is then found at 4; with speaker 5 and hearer 2 nothing shifts. The
    // member indices keep the values of the game.
    int hearer = hearerIndex;
    if (speakerDies) {
        agents.remove(speakerIndex);
        agentCountChange = countDown(agentCountChange);
        if (hearer > speakerIndex)
            --hearer;
    }
    if (hearerDies) {
        agents.remove(hearer);
        agentCountChange = countDown(agentCountChange);
    }
}

// Needs the indices of the last game, so it has to run before deaths() can remove or shift either
// agent.
void CVornixDoc::playSingleGameSound()
{
    // The clean-up after the game may have removed the phoneme an agent used;
    // such an agent plays nothing.
    const auto play = [this](int index, double pitch) {
        const Agent& agent = agents.at(index);
        if (agent.currentPhoneme < 0 || agent.currentPhoneme >= agent.formants.getCount())
            return;
        const FormantVector f = agent.getCurrentFormants();
        vowelPlayer.setFormants(f.F1, f.F2, f.F3, f.F4);
        vowelPlayer.play(*sim, singleGameDuration, pitch);
    };
    play(speakerIndex, speakerPitch);
    play(hearerIndex, hearerPitch);
}

void CVornixDoc::playStep(bool withSound)
{
    SetModifiedFlag(true);
    agentCountChange = 0;
    birth();
    // A birth may have changed the population even when no game can follow, so the views are still
    // updated before leaving.
    if (!canPlay()) {
        UpdateAllViews();
        return;
    }
    playOneGame();
    // The views are told while both players are still present; a death further down comes after
    // this update.
    UpdateAllViews();
    if (withSound && soundOn)
        playSingleGameSound();
    deaths();
    if (logGames)
        writeGameLogLine();
}

void CVornixDoc::OnGamesSingle()
{
    playStep(true);
}

void CVornixDoc::OnGamesMultiple()
{
    SetModifiedFlag(true);
    // Reset once for the whole batch, so the births and deaths of all its rounds add up.
    agentCountChange = 0;
    // Read once, so changing the parameter during the batch does not alter its length. Zero or
    // less plays nothing.
    const int total = sim->params.numberOfCycles;
    batchStopRequested = false;
    // Counts rounds rather than games: a round in which nobody can play still has its chance of a
    // birth and still advances the progress.
    for (int game = 0; game < total; ++game) {
        birth();
        if (canPlay()) {
            playOneGame();
            deaths();
            if (logGames)
                writeGameLogLine();
        }
        if (batchProgress)
            batchProgress(game + 1, total);
        // Checked only at the end of a round, so a stop never leaves a game without its deaths and
        // its log line. A request made inside the progress callback ends the batch with that same
        // round.
        if (batchStopRequested)
            break;
    }
    batchStopRequested = false;
    UpdateAllViews();
}

// A call that arrives after continuous play was switched off does nothing.
void CVornixDoc::continuousStep()
{
    // Continuous play is a Single step without the sound.
    if (continuousPlay)
        playStep(false);
}

// Only flips the switch; the games come from later calls of continuousStep().
void CVornixDoc::OnContinuous()
{
    continuousPlay = continuousPlay ? 0 : 1;
}

VowelSystemMeasurement CVornixDoc::measure(const MeasureOptions& options) const
{
    // The measuring function sees only agents and parameters, so the figures about games are
    // filled in here. The share covers the document's own window; GameHistory replaces it with the
    // share between its own points, worked out from gamesWon.
    VowelSystemMeasurement m = measureVowelSystem(agents.agents(), sim->params, options);
    m.games = gamesPlayed;
    m.averageSuccess = averageSuccess;
    m.successShare = sinceMeasured.share();
    m.gamesWon = gamesWon;
    return m;
}

void CVornixDoc::OnAgentAdd()
{
    agents.add(Agent(*sim));
    SetModifiedFlag(true);
}

void CVornixDoc::removeAgent(int index)
{
    // An index that names no agent changes nothing, so the document stays as
    // it was.
    if (index < 0 || index >= agents.getCount())
        return;
    agents.remove(index);
    SetModifiedFlag(true);
    UpdateAllViews();
}

void CVornixDoc::addAgent(const Agent& agent)
{
    agents.add(agent);
    // Set before the views are told, so a view that reads the flag already finds the document
    // modified.
    SetModifiedFlag(true);
    UpdateAllViews();
}

void CVornixDoc::moveAgent(int index, double x, double y)
{
    agents.move(index, x, y);
    SetModifiedFlag(true);
    UpdateAllViews();
}

void CVornixDoc::replaceAgent(int index, const Agent& agent)
{
    agents.replace(index, agent);
    SetModifiedFlag(true);
    UpdateAllViews();
}

// Exchanges the agents only: the game counts, the average success and the history carry on from
// the population before.
void CVornixDoc::loadPopulation(Array<Agent> population)
{
    agents.load(std::move(population));
    SetModifiedFlag(true);
    UpdateAllViews();
}
