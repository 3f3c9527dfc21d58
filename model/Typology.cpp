#include "model/Typology.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "io/Tsv.h"
#include "model/VowelSymbol.h"
#include "model/VowelSystem.h"

namespace {

// Where a language's vowel of each region is heard. Languages put their vowels
// at the edges of the vowel space far more often than inside it (/i a u/ are
// the corners), so the peripheral columns sit at the edge: front vowels at
// position 0, back vowels at 1, central ones half way. High vowels are at
// height 1 and low ones at 0, the corners of the space; the two mid bands of
// the front and back columns at the middle of their bands (0.625 and 0.375),
// the central mid band at 0.5. Unrounded vowels have rounding 0, rounded ones
// 1. Every prototype lies inside its own region, away from the borders.
//
// The order is the written order of configurations: front and central
// columns from high to low, then the back columns from low to high, so that
// "i e ɐ o u" reads round the vowel triangle.
const std::vector<RegionPrototype> prototypes = {
    // front unrounded: i e ɛ a
    {'\x69', 0.0, 1.0, 0.0},
    {'\x65', 0.0, 0.625, 0.0},
    {'\x45', 0.0, 0.375, 0.0},
    {'\x61', 0.0, 0.0, 0.0},
    // front rounded: y ø œ ɶ
    {'\x79', 0.0, 1.0, 1.0},
    {'\x4F', 0.0, 0.625, 1.0},
    {'\xBF', 0.0, 0.375, 1.0},
    {'\xAF', 0.0, 0.0, 1.0},
    // central unrounded: ɨ ə ɐ
    {'\xF6', 0.5, 1.0, 0.0},
    {'\xAB', 0.5, 0.5, 0.0},
    {'\x8C', 0.5, 0.0, 0.0},
    // central rounded: ʉ ɵ ɞ
    {'\xAC', 0.5, 1.0, 1.0},
    {'\x50', 0.5, 0.5, 1.0},
    {'\x67', 0.5, 0.0, 1.0},
    // back unrounded, low to high: ɑ ʌ ɤ ɯ
    {'\x41', 1.0, 0.0, 0.0},
    {'\xC3', 1.0, 0.375, 0.0},
    {'\x46', 1.0, 0.625, 0.0},
    {'\xB5', 1.0, 1.0, 0.0},
    // back rounded, low to high: ɒ ɔ o u
    {'\x81', 1.0, 0.0, 1.0},
    {'\x8D', 1.0, 0.375, 1.0},
    {'\x6F', 1.0, 0.625, 1.0},
    {'\x75', 1.0, 1.0, 1.0},
};

int writtenIndex(char code)
{
    for (std::size_t i = 0; i < prototypes.size(); ++i)
        if (prototypes[i].code == code)
            return static_cast<int>(i);
    return static_cast<int>(prototypes.size());
}

bool writtenLess(char a, char b)
{
    return writtenIndex(a) < writtenIndex(b);
}

bool configurationLess(const Configuration& a, const Configuration& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), writtenLess);
}

double pairDistance(const Percept& a, const Percept& b, double lambda)
{
    const double d1 = a.f1 - b.f1;
    const double d2 = a.f2Prime - b.f2Prime;
    return std::sqrt(d1 * d1 + lambda * (d2 * d2));
}

bool perceptLess(const Percept& a, const Percept& b)
{
    return std::tie(a.f1, a.f2Prime) < std::tie(b.f1, b.f2Prime);
}

// The minimum-cost assignment of a square cost matrix (Hungarian method with
// potentials, O(n^3)): for each row the column it gets.
std::vector<int> assignment(const std::vector<std::vector<double>>& cost)
{
    const int n = static_cast<int>(cost.size());
    const double infinity = std::numeric_limits<double>::infinity();
    // 1-based, column 0 and row 0 stand for "none".
    std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0), v(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<int> rowOf(static_cast<std::size_t>(n) + 1, 0), way(static_cast<std::size_t>(n) + 1, 0);
    for (int row = 1; row <= n; ++row) {
        rowOf[0] = row;
        int column = 0;
        std::vector<double> slack(static_cast<std::size_t>(n) + 1, infinity);
        std::vector<char> used(static_cast<std::size_t>(n) + 1, 0);
        do {
            used[static_cast<std::size_t>(column)] = 1;
            const int r = rowOf[static_cast<std::size_t>(column)];
            double delta = infinity;
            int next = 0;
            for (int j = 1; j <= n; ++j) {
                if (used[static_cast<std::size_t>(j)])
                    continue;
                const double reduced = cost[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(j - 1)] -
                                       u[static_cast<std::size_t>(r)] - v[static_cast<std::size_t>(j)];
                if (reduced < slack[static_cast<std::size_t>(j)]) {
                    slack[static_cast<std::size_t>(j)] = reduced;
                    way[static_cast<std::size_t>(j)] = column;
                }
                if (slack[static_cast<std::size_t>(j)] < delta) {
                    delta = slack[static_cast<std::size_t>(j)];
                    next = j;
                }
            }
            for (int j = 0; j <= n; ++j) {
                if (used[static_cast<std::size_t>(j)]) {
                    u[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(j)])] += delta;
                    v[static_cast<std::size_t>(j)] -= delta;
                } else {
                    slack[static_cast<std::size_t>(j)] -= delta;
                }
            }
            column = next;
        } while (rowOf[static_cast<std::size_t>(column)] != 0);
        do {
            const int previous = way[static_cast<std::size_t>(column)];
            rowOf[static_cast<std::size_t>(column)] = rowOf[static_cast<std::size_t>(previous)];
            column = previous;
        } while (column != 0);
    }
    std::vector<int> columnOf(static_cast<std::size_t>(n), -1);
    for (int j = 1; j <= n; ++j)
        columnOf[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(j)] - 1)] = j - 1;
    return columnOf;
}



}  // namespace

const std::vector<RegionPrototype>& regionPrototypes()
{
    return prototypes;
}

const RegionPrototype* regionPrototype(char code)
{
    for (const RegionPrototype& p : prototypes)
        if (p.code == code)
            return &p;
    return nullptr;
}

Percept prototypePercept(char code)
{
    const RegionPrototype* p = regionPrototype(code);
    if (!p)
        return Percept{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return perceive(articulationToFormants(p->position, p->height, p->rounding));
}

char soundRegion(const Percept& vowel, double lambda)
{
    if (std::isnan(vowel.f1) || std::isnan(vowel.f2Prime))
        return 0;
    char best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const RegionPrototype& p : prototypes) {
        const double d = pairDistance(vowel, prototypePercept(p.code), lambda);
        if (d < bestDistance) {
            best = p.code;
            bestDistance = d;
        }
    }
    return best;
}

Configuration soundConfiguration(const std::vector<Percept>& percepts, double lambda)
{
    std::vector<char> codes;
    for (const Percept& p : percepts)
        if (const char code = soundRegion(p, lambda))
            codes.push_back(code);
    return configurationOf(std::move(codes));
}

VowelStructure vowelStructure(const Configuration& configuration)
{
    VowelStructure s;
    // The prototypes' heights are the bands' own: 1, 0.625, 0.5, 0.375, 0.
    std::set<double> heights;
    for (char code : configuration) {
        const RegionPrototype* p = regionPrototype(code);
        if (!p)
            continue;
        if (p->position == 0.0 && p->rounding == 0.0)
            ++s.front;
        else if (p->position == 1.0)
            ++s.back;
        else
            ++s.central;
        heights.insert(p->height);
    }
    s.heights = static_cast<int>(heights.size());
    return s;
}

std::string structureText(const VowelStructure& structure)
{
    return std::to_string(structure.front) + "+" + std::to_string(structure.back) + "+" +
           std::to_string(structure.central);
}

Configuration configurationOf(std::vector<char> codes)
{
    std::stable_sort(codes.begin(), codes.end(), writtenLess);
    return codes;
}

std::string configurationText(const Configuration& configuration)
{
    std::string text;
    for (char code : configuration) {
        if (!text.empty())
            text += ' ';
        text += vowelSymbolUtf8(code);
    }
    return text;
}

Configuration repeatedRegions(const Configuration& configuration)
{
    Configuration repeated;
    for (std::size_t i = 0; i + 1 < configuration.size(); ++i)
        if (configuration[i] == configuration[i + 1] &&
            std::find(repeated.begin(), repeated.end(), configuration[i]) == repeated.end())
            repeated.push_back(configuration[i]);
    return repeated;
}

std::optional<Configuration> parseConfiguration(std::string_view text)
{
    Configuration codes;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, blank - start);
        start = blank + 1;
        if (word.empty())
            continue;
        const auto found = std::find_if(prototypes.begin(), prototypes.end(),
                                        [&](const RegionPrototype& p) { return vowelSymbolUtf8(p.code) == word; });
        if (found == prototypes.end())
            return std::nullopt;
        codes.push_back(found->code);
    }
    return configurationOf(std::move(codes));
}

SystemVowels systemVowels(const VowelSystemMeasurement& measurement)
{
    SystemVowels system;
    for (const VowelCategory& c : measurement.categories)
        if (c.share >= measurement.share) {
            system.regions.push_back(c.symbol);
            system.percepts.push_back(Percept{c.f1Bark, c.f2PrimeBark});
        }
    return system;
}

SystemVowels prototypeVowels(const Configuration& configuration)
{
    SystemVowels system;
    for (char code : configuration) {
        system.regions.push_back(code);
        system.percepts.push_back(prototypePercept(code));
    }
    return system;
}

double systemDistance(const std::vector<Percept>& a, const std::vector<Percept>& b, double lambda)
{
    // The same matrix whichever way round the systems come: each sorted, the
    // smaller (or, at equal size, the lexicographically smaller) as rows.
    std::vector<Percept> rows = a;
    std::vector<Percept> columns = b;
    std::sort(rows.begin(), rows.end(), perceptLess);
    std::sort(columns.begin(), columns.end(), perceptLess);
    if (columns.size() < rows.size() ||
        (columns.size() == rows.size() &&
         std::lexicographical_compare(columns.begin(), columns.end(), rows.begin(), rows.end(), perceptLess)))
        std::swap(rows, columns);

    // Each side gets a stand-in for every vowel of the other: a vowel matched
    // to a stand-in is unmatched and costs the penalty; stand-ins pair freely.
    const std::size_t n = rows.size();
    const std::size_t m = columns.size();
    const std::size_t size = n + m;
    if (size == 0)
        return 0.0;
    // A pair at least two penalties apart costs no less than leaving both
    // vowels unmatched, so it is priced at exactly that and counted as
    // unmatched below: the total is the same, and the matching only ever sees
    // finite costs (a NaN percept would stall it) no larger than 2 penalties.
    const double apart = 2 * unmatchedVowelPenalty;
    std::vector<std::vector<double>> cost(size, std::vector<double>(size, 0.0));
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j) {
            if (i < n && j < m) {
                const double d = pairDistance(rows[i], columns[j], lambda);
                cost[i][j] = d < apart ? d : apart;
            } else if (i < n || j < m) {
                cost[i][j] = unmatchedVowelPenalty;
            }
        }

    const std::vector<int> columnOf = assignment(cost);
    std::vector<double> matched;
    int unmatched = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = static_cast<std::size_t>(columnOf[i]);
        if (j < m && cost[i][j] < apart)
            matched.push_back(cost[i][j]);
        else
            ++unmatched;
    }
    unmatched += static_cast<int>(m - matched.size());
    // Summed smallest first, so that the total does not depend on the order
    // the matching found the pairs in.
    std::sort(matched.begin(), matched.end());
    double total = 0.0;
    for (double d : matched)
        total += d;
    return total + unmatchedVowelPenalty * unmatched;
}

WorldInventories::WorldInventories(std::vector<WorldLanguage> languages, World world)
    : languages_(std::move(languages)), world_(world)
{
    percepts_.reserve(languages_.size());
    for (const WorldLanguage& language : languages_)
        percepts_.push_back(prototypeVowels(language.configuration).percepts);
    // Summed in the table's order, so the average is the same for the same table.
    PerceptExtent sum;
    for (const std::vector<Percept>& vowels : percepts_) {
        const PerceptExtent e = perceptExtent(vowels);
        sum.f1Mean += e.f1Mean;
        sum.f1Spread += e.f1Spread;
        sum.f2PrimeMean += e.f2PrimeMean;
        sum.f2PrimeSpread += e.f2PrimeSpread;
    }
    const double n = static_cast<double>(percepts_.size());
    averageExtent_ = PerceptExtent{sum.f1Mean / n, sum.f1Spread / n, sum.f2PrimeMean / n, sum.f2PrimeSpread / n};
    for (const std::vector<Percept>& vowels : percepts_)
        normalised_.push_back(normalisedPercepts(vowels, averageExtent_));
}

double WorldInventories::languagesWithStructure(const VowelStructure& structure, int size) const
{
    double sum = 0.0;
    for (const WorldLanguage& l : languages_)
        if (static_cast<int>(l.configuration.size()) == size && vowelStructure(l.configuration) == structure)
            sum += l.weight;
    return sum;
}

double WorldInventories::medianDispersion(int size, double lambda) const
{
    std::vector<std::pair<double, double>> energies;  // energy, weight
    double total = 0.0;
    for (std::size_t i = 0; i < languages_.size(); ++i)
        if (static_cast<int>(languages_[i].configuration.size()) == size) {
            energies.emplace_back(dispersionEnergy(percepts_[i], lambda), languages_[i].weight);
            total += languages_[i].weight;
        }
    if (energies.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(energies.begin(), energies.end());
    // The value where half the weight is reached; where half falls exactly
    // between two values, their mean (the middle pair of an even count).
    double reached = 0.0;
    for (std::size_t k = 0; k < energies.size(); ++k) {
        reached += energies[k].second;
        if (reached > total / 2.0)
            return energies[k].first;
        if (reached == total / 2.0 && k + 1 < energies.size())
            return (energies[k].first + energies[k + 1].first) / 2.0;
    }
    return energies.back().first;
}

double WorldInventories::languagesOfSize(int size) const
{
    double sum = 0.0;
    for (const WorldLanguage& l : languages_)
        if (static_cast<int>(l.configuration.size()) == size)
            sum += l.weight;
    return sum;
}

double WorldInventories::languagesWith(const Configuration& configuration) const
{
    const Configuration sorted = configurationOf(configuration);
    double sum = 0.0;
    for (const WorldLanguage& l : languages_)
        if (l.configuration == sorted)
            sum += l.weight;
    return sum;
}

Configuration WorldInventories::mostCommonConfiguration(int size) const
{
    std::map<Configuration, double, decltype(&configurationLess)> counts(&configurationLess);
    for (const WorldLanguage& l : languages_)
        if (static_cast<int>(l.configuration.size()) == size)
            counts[l.configuration] += l.weight;
    Configuration best;
    double bestCount = 0.0;
    // The map runs in the written order, so the first of equally common ones wins.
    for (const auto& [configuration, count] : counts)
        if (count > bestCount) {
            best = configuration;
            bestCount = count;
        }
    return best;
}

std::vector<LanguageDistance> distancesToWorld(const SystemVowels& system, const WorldInventories& world,
                                               double lambda, bool normalised)
{
    std::vector<LanguageDistance> distances;
    distances.reserve(world.languages().size());
    const std::vector<Percept> mine =
        normalised ? normalisedPercepts(system.percepts, world.averageExtent()) : system.percepts;
    for (std::size_t i = 0; i < world.languages().size(); ++i)
        distances.push_back(
            {i, systemDistance(mine, normalised ? world.normalised(i) : world.percepts(i), lambda)});
    const auto& languages = world.languages();
    std::stable_sort(distances.begin(), distances.end(), [&](const LanguageDistance& a, const LanguageDistance& b) {
        return std::make_tuple(a.distance, languages[a.language].upsidNumber) <
               std::make_tuple(b.distance, languages[b.language].upsidNumber);
    });
    return distances;
}

TypologyComparison compareWithWorld(const SystemVowels& system, const WorldInventories& world, double lambda,
                                    int closestCount)
{
    TypologyComparison c;
    c.systemSize = static_cast<int>(system.percepts.size());
    c.configuration = soundConfiguration(system.percepts, lambda);
    c.sameSizeLanguages = world.languagesOfSize(c.systemSize);
    c.sameConfigurationLanguages = world.languagesWith(c.configuration);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto share = [&](double languages) {
        return c.sameSizeLanguages > 0 ? languages / c.sameSizeLanguages : nan;
    };
    c.configurationShare = share(c.sameConfigurationLanguages);
    c.articulatedConfiguration = configurationOf(system.regions);
    c.sameArticulatedLanguages = world.languagesWith(c.articulatedConfiguration);
    c.articulatedShare = share(c.sameArticulatedLanguages);
    c.structure = vowelStructure(c.configuration);
    c.sameStructureLanguages = world.languagesWithStructure(c.structure, c.systemSize);
    c.structureShare = share(c.sameStructureLanguages);
    c.dispersion = dispersionEnergy(system.percepts, lambda);
    c.worldDispersion = world.medianDispersion(c.systemSize, lambda);
    for (std::size_t i = 0; i < system.percepts.size(); ++i) {
        const Percept& p = system.percepts[i];
        c.vowels.push_back(TypologyVowel{p, soundRegion(p, lambda), i < system.regions.size() ? system.regions[i] : '\0',
                                         world.reachableSpace().edgeDistance(p, lambda)});
    }
    c.gaps = edgeGaps(system.percepts, world.reachableSpace());
    c.mostCommonConfiguration = world.mostCommonConfiguration(c.systemSize);
    c.mostCommonLanguages = world.languagesWith(c.mostCommonConfiguration);
    c.distanceToMostCommon =
        c.mostCommonConfiguration.empty()
            ? nan
            : systemDistance(system.percepts, prototypeVowels(c.mostCommonConfiguration).percepts, lambda);
    c.closest = distancesToWorld(system, world, lambda);
    c.closestNormalised = distancesToWorld(system, world, lambda, true);
    for (std::vector<LanguageDistance>* closest : {&c.closest, &c.closestNormalised})
        if (closestCount >= 0 && closest->size() > static_cast<std::size_t>(closestCount))
            closest->resize(static_cast<std::size_t>(closestCount));
    return c;
}
