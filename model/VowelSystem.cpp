#include "model/VowelSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>

#include "model/Parameters.h"
#include "model/Synthesiser.h"
#include "model/VowelSymbol.h"

// How vowels become categories.
//
// Agents that agree hold vowels scattered around common targets, each target
// about as wide as the formant noise makes it. The grouping is agglomerative
// clustering with average linkage (UPGMA) in the perceptual distance, lambda
// included, cut at the merge threshold of the current formant noise: two
// groups are joined while the mean distance between their members is below
// that threshold. Single linkage (join while any two members are close) was
// tried and chains neighbouring targets into one: at formant noise 0.05 a whole
// population of 300 vowels became one category. Average linkage keeps targets
// apart and, on populations that agree, gives as many shared categories as the
// agents have vowels.
//
// The exact clustering runs by the nearest-neighbour chain, which for average
// linkage yields the same hierarchy as joining the closest pair each time, in
// O(n^2) time over a table of the n (n - 1) / 2 distances. A group whose
// nearest neighbour is at or beyond the cut is set aside for good: the average
// distance to any union of groups is a mean of distances at or beyond the cut.
//
// The result must not depend on the order of the agents. The vowels are
// therefore sorted by their values before grouping, and ties are broken by
// that order; identical vowels are at distance 0 and always end in the same
// category, whoever owns them. Groups at distance 0 are joined whatever the
// cut: at formant noise 0 the cut is 0, and "closer than 0" would leave every
// vowel a category of its own, identical ones included.

namespace {

struct MeasuredVowel {
    double f1 = 0.0;
    double f2Prime = 0.0;
    double position = 0.0;
    double height = 0.0;
    double rounding = 0.0;
    double successRatio = 0.0;
    int agent = 0;
    int phoneme = 0;  // its index in the agent's repertoire

    auto key() const { return std::tie(f1, f2Prime, position, height, rounding, successRatio); }
};

// The n (n - 1) / 2 distances between n items, row by row.
class DistanceTable {
public:
    explicit DistanceTable(int n) : n(n), values(static_cast<std::size_t>(n) * (n - 1) / 2) {}

    double& operator()(int i, int j)
    {
        if (i > j)
            std::swap(i, j);
        const std::size_t row = static_cast<std::size_t>(i);
        return values[row * static_cast<std::size_t>(n) - row * (row + 1) / 2 +
                      static_cast<std::size_t>(j - i - 1)];
    }

private:
    int n;
    std::vector<double> values;
};

// Average-linkage groups of the vowels, each a list of vowel indices.
std::vector<std::vector<int>> averageLinkage(const std::vector<MeasuredVowel>& vowels, double cut, double lambda)
{
    const int n = static_cast<int>(vowels.size());
    std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        members[static_cast<std::size_t>(i)] = {i};
    if (n < 2)
        return members;

    DistanceTable distance(n);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double d1 = vowels[static_cast<std::size_t>(i)].f1 - vowels[static_cast<std::size_t>(j)].f1;
            const double d2 =
                vowels[static_cast<std::size_t>(i)].f2Prime - vowels[static_cast<std::size_t>(j)].f2Prime;
            distance(i, j) = std::sqrt(d1 * d1 + lambda * (d2 * d2));
        }

    // open: may still join another group; a closed group is final.
    std::vector<char> open(static_cast<std::size_t>(n), 1);
    int openCount = n;
    std::vector<int> chain;
    while (openCount > 0) {
        if (chain.empty())
            chain.push_back(static_cast<int>(std::find(open.begin(), open.end(), 1) - open.begin()));
        const int a = chain.back();
        const int previous = chain.size() >= 2 ? chain[chain.size() - 2] : -1;

        // The nearest open group; on a tie the previous link of the chain,
        // else the lowest index, so that the chain cannot cycle.
        int nearest = -1;
        double best = std::numeric_limits<double>::infinity();
        for (int c = 0; c < n; ++c) {
            if (c == a || !open[static_cast<std::size_t>(c)])
                continue;
            const double d = distance(a, c);
            if (d < best || (d == best && c == previous)) {
                best = d;
                nearest = c;
            }
        }

        if (nearest < 0 || !(best < cut || best == 0.0)) {
            open[static_cast<std::size_t>(a)] = 0;
            --openCount;
            chain.pop_back();
        } else if (nearest == previous) {
            // Reciprocal nearest neighbours: join them into the lower index.
            chain.pop_back();
            chain.pop_back();
            const int keep = std::min(a, nearest);
            const int gone = std::max(a, nearest);
            const double sizeKeep = static_cast<double>(members[static_cast<std::size_t>(keep)].size());
            const double sizeGone = static_cast<double>(members[static_cast<std::size_t>(gone)].size());
            for (int c = 0; c < n; ++c) {
                if (c == keep || c == gone || !open[static_cast<std::size_t>(c)])
                    continue;
                distance(keep, c) =
                    (sizeKeep * distance(keep, c) + sizeGone * distance(gone, c)) / (sizeKeep + sizeGone);
            }
            auto& kept = members[static_cast<std::size_t>(keep)];
            auto& joined = members[static_cast<std::size_t>(gone)];
            kept.insert(kept.end(), joined.begin(), joined.end());
            joined.clear();
            open[static_cast<std::size_t>(gone)] = 0;
            --openCount;
        } else {
            chain.push_back(nearest);
        }
    }

    std::vector<std::vector<int>> groups;
    for (auto& m : members)
        if (!m.empty())
            groups.push_back(std::move(m));
    return groups;
}

// A fingerprint of an agent's repertoire that does not depend on where the
// agent stands in the population: FNV-1a over its vowels in sorted order.
std::uint64_t repertoireFingerprint(const std::vector<MeasuredVowel>& sortedVowels)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](double value) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= bits & 0xFF;
            hash *= 1099511628211ull;
            bits >>= 8;
        }
    };
    for (const MeasuredVowel& v : sortedVowels) {
        mix(v.position);
        mix(v.height);
        mix(v.rounding);
        mix(v.successRatio);
    }
    return hash;
}

bool vowelLess(const MeasuredVowel& a, const MeasuredVowel& b)
{
    return a.key() < b.key();
}

}  // namespace

VowelSystemMeasurement measureVowelSystem(const Array<Agent>& population, const Parameters& params,
                                          const MeasureOptions& options)
{
    VowelSystemMeasurement m;
    m.agents = population.getCount();
    m.share = options.share;
    m.cut = options.cut ? *options.cut : mergeThreshold(params.formantNoise);
    if (std::isnan(m.cut))
        m.cut = std::numeric_limits<double>::infinity();

    // Every agent's vowels, each repertoire sorted.
    std::vector<std::vector<MeasuredVowel>> repertoires(static_cast<std::size_t>(m.agents));
    long long totalVowels = 0;
    for (int i = 0; i < m.agents; ++i) {
        const Agent& agent = population.at(i);
        auto& vowels = repertoires[static_cast<std::size_t>(i)];
        for (int k = 0; k < agent.phonemeCount(); ++k) {
            const Phoneme& p = agent.phonemes.at(k);
            const FormantVector& f = agent.formants.at(k);
            vowels.push_back({barkF1(f), barkF2Prime(f), p.position, p.height, p.rounding, p.successRatio(), 0, k});
        }
        std::sort(vowels.begin(), vowels.end(), vowelLess);
        const int count = agent.phonemeCount();
        totalVowels += count;
        m.vowelsMin = i == 0 ? count : std::min(m.vowelsMin, count);
        m.vowelsMax = i == 0 ? count : std::max(m.vowelsMax, count);
    }
    m.vowelsMean = m.agents > 0 ? static_cast<double>(totalVowels) / static_cast<double>(m.agents)
                                : std::numeric_limits<double>::quiet_NaN();

    // Which agents are grouped: all of them, or, for a population too large,
    // whole agents taken in the order of their fingerprints (a fixed
    // pseudo-random order that ignores their places) while they fit.
    std::vector<int> measured(static_cast<std::size_t>(m.agents));
    std::iota(measured.begin(), measured.end(), 0);
    if (totalVowels > options.maxExactVowels) {
        std::vector<std::uint64_t> fingerprint(static_cast<std::size_t>(m.agents));
        for (int i = 0; i < m.agents; ++i)
            fingerprint[static_cast<std::size_t>(i)] = repertoireFingerprint(repertoires[static_cast<std::size_t>(i)]);
        std::sort(measured.begin(), measured.end(), [&](int a, int b) {
            const auto& ra = repertoires[static_cast<std::size_t>(a)];
            const auto& rb = repertoires[static_cast<std::size_t>(b)];
            if (fingerprint[static_cast<std::size_t>(a)] != fingerprint[static_cast<std::size_t>(b)])
                return fingerprint[static_cast<std::size_t>(a)] < fingerprint[static_cast<std::size_t>(b)];
            return std::lexicographical_compare(ra.begin(), ra.end(), rb.begin(), rb.end(), vowelLess);
        });
        long long taken = 0;
        std::size_t fit = 0;
        while (fit < measured.size() &&
               taken + static_cast<long long>(repertoires[static_cast<std::size_t>(measured[fit])].size()) <=
                   options.maxExactVowels) {
            taken += static_cast<long long>(repertoires[static_cast<std::size_t>(measured[fit])].size());
            ++fit;
        }
        measured.resize(fit);
        m.sampled = true;
    }
    m.agentsMeasured = static_cast<int>(measured.size());

    std::vector<MeasuredVowel> vowels;
    for (int agent : measured)
        for (MeasuredVowel v : repertoires[static_cast<std::size_t>(agent)]) {
            v.agent = agent;
            vowels.push_back(v);
        }
    std::stable_sort(vowels.begin(), vowels.end(), vowelLess);

    const std::vector<std::vector<int>> groups = averageLinkage(vowels, m.cut, params.lambda);
    for (const auto& group : groups) {
        VowelCategory c;
        std::vector<int> owners;
        for (int index : group) {
            const MeasuredVowel& v = vowels[static_cast<std::size_t>(index)];
            c.f1Bark += v.f1;
            c.f2PrimeBark += v.f2Prime;
            c.position += v.position;
            c.height += v.height;
            c.rounding += v.rounding;
            c.successRatio += v.successRatio;
            owners.push_back(v.agent);
        }
        c.vowels = static_cast<int>(group.size());
        const double count = static_cast<double>(c.vowels);
        c.f1Bark /= count;
        c.f2PrimeBark /= count;
        c.position /= count;
        c.height /= count;
        c.rounding /= count;
        c.successRatio /= count;
        std::sort(owners.begin(), owners.end());
        c.agents = static_cast<int>(std::unique(owners.begin(), owners.end()) - owners.begin());
        c.share = static_cast<double>(c.agents) / static_cast<double>(m.agentsMeasured);
        c.symbol = vowelSymbol(Phoneme('a', c.position, c.height, c.rounding));
        if (c.share >= m.share)
            ++m.systemSize;
        m.categories.push_back(c);
    }
    // The categories in their order, and each vowel's place among them.
    std::vector<std::size_t> order(m.categories.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const VowelCategory& a = m.categories[i];
        const VowelCategory& b = m.categories[j];
        return std::make_tuple(-a.share, -a.f2PrimeBark, a.f1Bark, a.rounding) <
               std::make_tuple(-b.share, -b.f2PrimeBark, b.f1Bark, b.rounding);
    });
    std::vector<VowelCategory> sorted;
    m.categoryOfVowel.resize(static_cast<std::size_t>(m.agents));
    for (int i = 0; i < m.agents; ++i)
        m.categoryOfVowel[static_cast<std::size_t>(i)].assign(
            static_cast<std::size_t>(population.at(i).phonemeCount()), -1);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        sorted.push_back(m.categories[order[rank]]);
        for (int index : groups[order[rank]]) {
            const MeasuredVowel& v = vowels[static_cast<std::size_t>(index)];
            m.categoryOfVowel[static_cast<std::size_t>(v.agent)][static_cast<std::size_t>(v.phoneme)] =
                static_cast<int>(rank);
        }
    }
    m.categories = std::move(sorted);
    return m;
}
