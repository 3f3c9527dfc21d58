#include "app/GameSound.h"

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Simulation.h"
#include "sound/AudioOutput.h"
#include "sound/VowelPlayer.h"

namespace {

// As Single: 0.3 s a vowel, the speaker at 120 Hz, the hearer at 140 Hz,
// each followed by as long a silence.
constexpr double vowelSeconds = 0.3;
constexpr double speakerPitch = 120.0;
constexpr double hearerPitch = 140.0;

void render(Simulation& sim, const CVornixDoc& doc, int index, double pitch, std::vector<std::int16_t>& out)
{
    out.clear();
    if (index < 0 || index >= doc.population().getCount())
        return;
    const Agent& agent = doc.population().at(index);
    if (agent.currentPhoneme < 0 || agent.currentPhoneme >= agent.formants.getCount())
        return;
    const FormantVector f = agent.getCurrentFormants();
    VowelPlayer player;
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    out.resize(static_cast<std::size_t>(sampleCount(vowelSeconds)));
    player.renderSamples(sim, vowelSeconds, pitch, out.data());
}

}  // namespace

void renderGameVowels(const CVornixDoc& doc, std::vector<std::int16_t>& speaker,
                      std::vector<std::int16_t>& hearer)
{
    // The pulses are drawn in a scratch simulation that starts where the
    // document's stands, so the document's generator, draw count and
    // countdown are not touched at all.
    const Simulation& played = doc.simulation();
    Simulation scratch;
    scratch.random = played.random;
    scratch.pulseCountdown = played.pulseCountdown;
    render(scratch, doc, doc.speakerIndex, speakerPitch, speaker);
    render(scratch, doc, doc.hearerIndex, hearerPitch, hearer);
}

GameSound::~GameSound()
{
    finish();
}

void GameSound::finish()
{
    if (worker.joinable())
        worker.join();
}

bool GameSound::sound(const CVornixDoc& doc)
{
    AudioOutput* output = audioOutput();
    if (!output || playing.load())
        return false;
    finish();
    std::vector<std::int16_t> speaker;
    std::vector<std::int16_t> hearer;
    renderGameVowels(doc, speaker, hearer);
    if (speaker.empty() && hearer.empty())
        return false;
    // Opened here, so a failure is reported from the window's own thread.
    if (!output->open())
        return false;
    playing = true;
    worker = std::thread([this, output, speaker = std::move(speaker), hearer = std::move(hearer)] {
        const std::vector<std::int16_t> silence(static_cast<std::size_t>(sampleCount(vowelSeconds)), 0);
        for (const std::vector<std::int16_t>* part : {&speaker, &silence, &hearer, &silence})
            if (!part->empty())
                output->write(part->data(), part->size());
        output->close();
        playing = false;
    });
    return true;
}
