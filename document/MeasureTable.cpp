#include "document/MeasureTable.h"

#include <charconv>
#include <cmath>

#include "model/VowelSymbol.h"

namespace {

std::string integer(long long value)
{
    return std::to_string(value);
}

// Fixed decimals for people; never looks at the locale.
std::string fixed(double value, int decimals)
{
    if (std::isnan(value))
        return "-";
    if (std::isinf(value))
        return value > 0 ? "infinite" : "-infinite";
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string measurementHeader()
{
    return "games\tagents\taverage_success\tvowels_mean\tvowels_min\tvowels_max\tcategories\tsystem_size\t"
           "agents_measured\tcut_bark";
}

std::string measurementRow(const VowelSystemMeasurement& m)
{
    const bool anyAgent = m.agents > 0;
    return integer(m.games) + '\t' + integer(m.agents) + '\t' + tsvNumber(m.averageSuccess) + '\t' +
           tsvNumber(m.vowelsMean) + '\t' + (anyAgent ? integer(m.vowelsMin) : "NA") + '\t' +
           (anyAgent ? integer(m.vowelsMax) : "NA") + '\t' + integer(static_cast<long long>(m.categories.size())) +
           '\t' + integer(m.systemSize) + '\t' + integer(m.agentsMeasured) + '\t' + tsvNumber(m.cut);
}

std::string categoryHeader()
{
    return "category\tsymbol\tf1_bark\tf2_prime_bark\tposition\theight\trounding\tagents\tshare\tvowels\t"
           "success_ratio";
}

std::string categoryRows(const VowelSystemMeasurement& m)
{
    std::string out;
    int number = 0;
    for (const VowelCategory& c : m.categories) {
        out += integer(++number) + '\t' + vowelSymbolUtf8(c.symbol) + '\t' + tsvNumber(c.f1Bark) + '\t' +
               tsvNumber(c.f2PrimeBark) + '\t' + tsvNumber(c.position) + '\t' + tsvNumber(c.height) + '\t' +
               tsvNumber(c.rounding) + '\t' + integer(c.agents) + '\t' + tsvNumber(c.share) + '\t' +
               integer(c.vowels) + '\t' + tsvNumber(c.successRatio) + '\n';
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
    out += "vowel system     ";
    bool any = false;
    for (const VowelCategory& c : m.categories)
        if (c.share >= m.share) {
            out += ' ' + vowelSymbolUtf8(c.symbol);
            any = true;
        }
    out += any ? "\n" : " none\n";
    return out;
}
