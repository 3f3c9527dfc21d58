/*
 * Turns measurements and populations into text: tab-separated tables, and an aligned summary for
 * people. Every header must name the same columns, in the same order, as the function that writes
 * its rows. Headers and measurementRow() end without a newline, while categoryRows(), agentRows()
 * and vowelRows() end each row with one, so callers must add the missing ones. Vowel rows refer to
 * categories by the numbers that categoryRows() gives them, which lets the two tables be joined.
 */
#include "document/MeasureTable.h"

#include <cmath>

#include "io/NumberText.h"
#include "model/Synthesiser.h"
#include "model/VowelSymbol.h"

namespace {

std::string integer(long long value)
{
    return std::to_string(value);
}

// The summary names an infinite value in words.
std::string fixed(double value, int decimals)
{
    if (std::isinf(value))
        return value > 0 ? "infinite" : "-infinite";
    return fixedDecimals(value, decimals, "-");
}

}  // namespace

std::string measurementHeader()
{
    return "games\tagents\taverage_success\tvowels_mean\tvowels_min\tvowels_max\tcategories\tsystem_size\t"
           "agents_measured\tcut_bark\tsuccess_share";
}

std::string settlingHeader()
{
    // Starts without a tab, so a caller that puts these columns after others has to add the one in
    // between.
    return "settled\tsettled_since\tended_by";
}

std::string measurementRow(const VowelSystemMeasurement& m)
{
    // Without agents there is no smallest or largest vowel count, so both become NA; a 0 would
    // read as an agent without vowels.
    const bool anyAgent = m.agents > 0;
    return integer(m.games) + '\t' + integer(m.agents) + '\t' + tsvNumber(m.averageSuccess) + '\t' +
           tsvNumber(m.vowelsMean) + '\t' + (anyAgent ? integer(m.vowelsMin) : "NA") + '\t' +
           (anyAgent ? integer(m.vowelsMax) : "NA") + '\t' + integer(static_cast<long long>(m.categories.size())) +
           '\t' + integer(m.systemSize) + '\t' + integer(m.agentsMeasured) + '\t' + tsvNumber(m.cut) + '\t' +
           tsvNumber(m.successShare);
}

std::string categoryHeader()
{
    return "category\tsymbol\tf1_bark\tf2_prime_bark\tposition\theight\trounding\tagents\tshare\tvowels\t"
           "success_ratio";
}

std::string categoryRows(const VowelSystemMeasurement& m, std::string_view prefix)
{
    std::string out;
    // Numbering restarts at 1 on every call, so in a table holding several measurements only the
    // prefix tells equal numbers apart.
    int number = 0;
    for (const VowelCategory& c : m.categories) {
        out.append(prefix);
        out += integer(++number) + '\t' + vowelSymbolUtf8(c.symbol) + '\t' + tsvNumber(c.f1Bark) + '\t' +
               tsvNumber(c.f2PrimeBark) + '\t' + tsvNumber(c.position) + '\t' + tsvNumber(c.height) + '\t' +
               tsvNumber(c.rounding) + '\t' + integer(c.agents) + '\t' + tsvNumber(c.share) + '\t' +
               integer(c.vowels) + '\t' + tsvNumber(c.successRatio) + '\n';
    }
    return out;
}

std::string agentHeader()
{
    return "agent\tx\ty\tage_games\tstep_size\tvowels";
}

std::string agentRows(const Array<Agent>& population, std::string_view prefix)
{
    std::string out;
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& a = population.at(i);
        out.append(prefix);
        // The index is the agent's present position, counted from 0, and not a lasting identity: a
        // removal gives later agents lower ones.
        out += integer(i) + '\t' + tsvNumber(a.posX) + '\t' + tsvNumber(a.posY) + '\t' + integer(a.age) + '\t' +
               tsvNumber(a.stepSize) + '\t' + integer(a.phonemeCount()) + '\n';
    }
    return out;
}

std::string vowelHeader()
{
    return "agent\tvowel\tposition\theight\trounding\tf1_hz\tf2_hz\tf3_hz\tf4_hz\tf1_bark\tf2_prime_bark\t"
           "symbol\tuses\tsuccesses\tcategory";
}

// Agents and vowels are matched to m by position alone, so m must come from this population as it
// stands. After a change the bounds checks still keep the lookup in range, but the numbers could
// belong to other vowels.
std::string vowelRows(const Array<Agent>& population, const VowelSystemMeasurement& m, std::string_view prefix)
{
    std::string out;
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& a = population.at(i);
        for (int k = 0; k < a.phonemeCount(); ++k) {
            const Phoneme& p = a.phonemes.at(k);
            // The two arrays run in parallel: entry k of the formants belongs to phoneme k.
            const FormantVector& f = a.formants.at(k);
            // Stays -1 when m holds no entry for this vowel. Stored categories count from 0 and
            // are printed from 1: 0 becomes 1, and any negative value becomes NA.
            int category = -1;
            if (static_cast<std::size_t>(i) < m.categoryOfVowel.size() &&
                static_cast<std::size_t>(k) < m.categoryOfVowel[static_cast<std::size_t>(i)].size())
                category = m.categoryOfVowel[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            out.append(prefix);
            out += integer(i) + '\t' + integer(k) + '\t' + tsvNumber(p.position) + '\t' + tsvNumber(p.height) +
                   '\t' + tsvNumber(p.rounding) + '\t' + tsvNumber(f.F1) + '\t' + tsvNumber(f.F2) + '\t' +
                   tsvNumber(f.F3) + '\t' + tsvNumber(f.F4) + '\t' + tsvNumber(barkF1(f)) + '\t' +
                   tsvNumber(barkF2Prime(f)) + '\t' + vowelSymbolUtf8(vowelSymbol(p)) + '\t' + integer(p.useCount) +
                   '\t' + integer(p.successCount) + '\t' +
                   (category >= 0 ? integer(category + 1) : std::string(tsvMissing)) + '\n';
        }
    }
    return out;
}

std::string measurementText(const VowelSystemMeasurement& m)
{
    std::string out;
    out += "games             " + integer(m.games) + '\n';
    out += "agents            " + integer(m.agents) + '\n';
    out += "average success   " + fixed(m.averageSuccess, 3) + '\n';
    out += "vowels per agent  " + fixed(m.vowelsMean, 2);
    if (m.agents > 0)
        out += " (min " + integer(m.vowelsMin) + ", max " + integer(m.vowelsMax) + ")";
    out += '\n';
    out += "categories        " + integer(static_cast<long long>(m.categories.size())) + " (cut " +
           fixed(m.cut, 3) + " Bark; ";
    out += m.sampled ? "a sample of " + integer(m.agentsMeasured) + " of the agents)\n" : "all agents)\n";
    out += "system size       " + integer(m.systemSize) + " (categories that at least " +
           fixed(m.share * 100.0, 0) + "% of the agents have)\n";
    // One space shorter than the other labels, since each symbol, and the word none, brings its
    // own leading space.
    out += "vowel system     ";
    bool any = false;
    // Lists the categories that reach the threshold, equality included: with a threshold of 0.5,
    // shares of 0.9, 0.5 and 0.2 print the first two symbols. Categories that share a symbol print
    // it once each.
    for (const VowelCategory& c : m.categories)
        if (c.share >= m.share) {
            out += ' ' + vowelSymbolUtf8(c.symbol);
            any = true;
        }
    out += any ? "\n" : " none\n";
    return out;
}
