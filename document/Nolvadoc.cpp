#include "document/Nolvadoc.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/FieldParser.h"
#include "document/GameLog.h"
#include "document/VowelFile.h"
#include "model/ImitationGame.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Synthesiser.h"
#include "model/VowelSymbol.h"

namespace {

constexpr int newDocumentAgents = 20;
constexpr double singleGameDuration = 0.3;
constexpr double speakerPitch = 120.0;
constexpr double hearerPitch = 140.0;

// Text outputs: doubles as "%g" with precision 6.
std::string logNumber(double value)
{
    return formatGeneral(value, 6);
}

}  // namespace

double clampToSpace(double x)
{
    if (x > agentSpaceSize)
        return agentSpaceSize;
    if (x >= 0.0)
        return x;
    return 0.0;
}

CVornixDoc::CVornixDoc() = default;

CVornixDoc::~CVornixDoc() = default;

void CVornixDoc::DeleteContents()
{
    population = Array<Agent>();
}

void CVornixDoc::resetGameStateOnly()
{
    averageSuccess = 1.0;
    lastResult = 1;
    soundOn = 1;
    speakerIndex = -1;
    hearerIndex = -1;
}

void CVornixDoc::resetGameState()
{
    params.qualityLimit = 0.7;
    params.cleanUpMinUses = 5;
    params.reservedRate = 0.05;
    params.randomPhonemeTrials = 5;
    params.articulatorNoise = 0.0;
    params.formantNoise = 0.1;
    resetGameStateOnly();
}

bool CVornixDoc::OnNewDocument()
{
    continuousPlay = 0;
    DeleteContents();
    SetPathName(std::string());
    GameLog::instance().restart();
    resetGameState();

    // The default agents draw random positions (two draws each) that the
    // scattering below replaces; the draws still happen, in this order.
    {
        Array<Agent> scattered(newDocumentAgents);
        population = scattered;
    }
    for (int i = 0; i < population.getCount(); ++i) {
        const double mean = i < newDocumentAgents / 2 ? 3.0 : 7.0;
        Agent& agent = population.at(i);
        agent.posX = clampToSpace(gaussianDeviate(mean, 2.0));
        agent.posY = clampToSpace(gaussianDeviate(mean, 2.0));
    }
    SetModifiedFlag(false);
    UpdateAllViews();
    return true;
}

bool CVornixDoc::OnOpenDocument(const std::string& path, std::string& error)
{
    // Everything is read before anything changes, so a bad file leaves this
    // document, the parameters and the random generator as they were.
    VowelFileContents contents;
    if (!readVowelFile(path, contents, error))
        return false;

    Array<Agent> loaded;
    applyVowelFile(contents, loaded);
    population = loaded;
    // Only the game state is reset: the six parameters a new document resets
    // keep the values the file just gave them.
    resetGameStateOnly();
    SetPathName(path);
    SetModifiedFlag(false);
    GameLog::instance().restart();
    UpdateAllViews();
    return true;
}

bool CVornixDoc::OnSaveDocument(const std::string& path, std::string& error)
{
    std::string bytes;
    if (!writeVowelFile(params, population, bytes, error))
        return false;
    if (!replaceFileContents(path, bytes, error))
        return false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

void CVornixDoc::writeGameLogLine()
{
    const int agents = population.getCount();
    long long phonemes = 0;
    for (int i = 0; i < agents; ++i)
        phonemes += population.at(i).phonemeCount();
    const double mean = static_cast<double>(phonemes) / static_cast<double>(agents);
    GameLog::instance().writeLine(std::to_string(agents) + '\t' + std::to_string(lastResult) + '\t' +
                                  logNumber(mean));
}

bool CVornixDoc::writeAgentDump(const std::string& path) const
{
    std::string text;
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& agent = population.at(i);
        for (int j = 0; j < agent.phonemes.getCount(); ++j) {
            const Phoneme& p = agent.phonemes.at(j);
            const FormantVector& f = agent.formants.at(j);
            const double ratio = static_cast<double>(p.successCount) / static_cast<double>(p.useCount);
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
        text += '\n';
    }
    // Like a save: a dump that fails part-way leaves an earlier file whole.
    std::string error;
    return replaceFileContents(path, text, error);
}

int CVornixDoc::choosePartner(int speaker)
{
    const int n = population.getCount();
    if (n < 2)
        return -1;
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(n - 1));
    double total = 0.0;
    int firstInfinite = -1;
    const Agent& s = population.at(speaker);
    for (int i = 0; i < n; ++i) {
        if (i == speaker)
            continue;
        const Agent& other = population.at(i);
        const double dx = s.posX - other.posX;
        const double dy = s.posY - other.posY;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double w = std::pow(1.0 / (d + params.distanceThreshold), params.distanceImportance);
        if (std::isinf(w) && firstInfinite < 0)
            firstInfinite = static_cast<int>(weights.size());
        weights.push_back(w);
        total += w;
    }
    // The draw is made in every case, so the generator advances alike.
    const double r = nextRandom() * total / randomRange;

    int chosen = static_cast<int>(weights.size()) - 1;
    if (firstInfinite >= 0) {
        // Another agent stands on the speaker's very spot (threshold 0).
        chosen = firstInfinite;
    } else {
        double running = 0.0;
        for (std::size_t k = 0; k < weights.size(); ++k) {
            running += weights[k];
            if (running >= r) {
                chosen = static_cast<int>(k);
                break;
            }
        }
    }
    return chosen < speaker ? chosen : chosen + 1;
}

void CVornixDoc::playOneGame()
{
    if (!canPlay())
        return;
    speakerIndex = indexDraw(population.getCount());
    hearerIndex = choosePartner(speakerIndex);
    Agent& speaker = population.at(speakerIndex);
    Agent& hearer = population.at(hearerIndex);
    lastResult = playImitationGame(speaker, hearer);
    averageSuccess = 0.9 * averageSuccess + 0.1 * lastResult;
    speakerSymbol = vowelSymbol(speaker.getCurrentPhoneme());
    hearerSymbol = vowelSymbol(hearer.getCurrentPhoneme());
    speakerPhonemeCount = speaker.phonemeCount();
    hearerPhonemeCount = hearer.phonemeCount();
    if (uniformDraw() < params.probCleanUp)
        for (int i = 0; i < population.getCount(); ++i)
            population.at(i).removeBadPhonemes();
}

void CVornixDoc::birth()
{
    if (uniformDraw() < params.chanceOfNewAgent) {
        Agent newborn;
        population.append(newborn);
        ++agentCountChange;
    }
}

void CVornixDoc::deaths()
{
    if (population.getCount() <= 2)
        return;
    const bool speakerDies = uniformDraw() < params.chanceOfDying;
    const bool hearerDies = uniformDraw() < params.chanceOfDying;
    int hearer = hearerIndex;
    if (speakerDies) {
        population.removeAt(speakerIndex);
        --agentCountChange;
        if (hearer > speakerIndex)
            --hearer;
    }
    if (hearerDies) {
        population.removeAt(hearer);
        --agentCountChange;
    }
}

void CVornixDoc::playSingleGameSound()
{
    // The clean-up after the game may have removed the phoneme an agent used;
    // such an agent plays nothing.
    const auto play = [this](int index, double pitch) {
        const Agent& agent = population.at(index);
        if (agent.currentPhoneme < 0 || agent.currentPhoneme >= agent.formants.getCount())
            return;
        const FormantVector f = agent.getCurrentFormants();
        vowelPlayer.setFormants(f.F1, f.F2, f.F3, f.F4);
        vowelPlayer.play(singleGameDuration, pitch);
    };
    play(speakerIndex, speakerPitch);
    play(hearerIndex, hearerPitch);
}

void CVornixDoc::playStep(bool withSound)
{
    SetModifiedFlag(true);
    agentCountChange = 0;
    birth();
    if (!canPlay()) {
        UpdateAllViews();
        return;
    }
    playOneGame();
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
    agentCountChange = 0;
    const int total = params.numberOfCycles;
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
    }
    UpdateAllViews();
}

void CVornixDoc::continuousStep()
{
    // Continuous play is a Single step without the sound.
    if (continuousPlay)
        playStep(false);
}

void CVornixDoc::OnContinuous()
{
    continuousPlay = continuousPlay ? 0 : 1;
}

void CVornixDoc::OnAgentAdd()
{
    Agent agent;
    population.append(agent);
    SetModifiedFlag(true);
}

void CVornixDoc::removeAgent(int index)
{
    population.removeAt(index);
    SetModifiedFlag(true);
    UpdateAllViews();
}
