/*
 * Puts a comparison of one vowel system with the world's languages into words and tables. A loader
 * finds and parses the inventories; the text functions then print figures that arrive already
 * computed, the small ones supplying lines of the full report, while the row writer works out its
 * distances itself. A LanguageDistance holds an index into world.languages(), so it must be used
 * with the world it was computed from. Headers and cells are built separately and have to keep the
 * same column order.
 */
#include "document/TypologyTable.h"

#include <cmath>


#include "io/DataFiles.h"
#include "io/NumberText.h"
#include "io/TextFile.h"
#include "io/Tsv.h"
#include "model/VowelSymbol.h"

namespace {

std::string fixed(double value, int decimals)
{
    return fixedDecimals(value, decimals, "-");
}

// Singular for exactly 1, so an empty system reads "0 vowels".
std::string vowels(int n)
{
    return std::to_string(n) + (n == 1 ? " vowel" : " vowels");
}

// Pads by characters, not bytes: the symbols are not ASCII.
std::string padded(std::string text, std::size_t width)
{
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the others counts code points:
    // "ɐ" is two bytes and counts once.
    for (unsigned char ch : text)
        characters += (ch & 0xC0) != 0x80;
    // Text already at the width or beyond comes back whole. The test also keeps the unsigned
    // subtraction from wrapping.
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}

std::string qualities(int n)
{
    return std::to_string(n) + (n == 1 ? " vowel quality" : " vowel qualities");
}

}  // namespace

std::string languagesCount(double count)
{
    // 75 gives "75", a weighted 12.5 gives "12.50".
    return count == std::floor(count) ? fixed(count, 0) : fixed(count, 2);
}

std::optional<WorldInventories> loadWorldInventories(std::string& error, std::string_view dataDir, World world)
{
    std::string tried;
    const std::string_view file = worldFile(world);
    const std::optional<std::string> path = findDataFile(file, &tried, dataDir);
    if (!path) {
        // findDataFile ends each place with a newline. The last one goes first, so that "a\nb\n"
        // becomes "a, b" without a trailing comma.
        while (!tried.empty() && tried.back() == '\n')
            tried.pop_back();
        for (std::size_t at = tried.find('\n'); at != std::string::npos; at = tried.find('\n', at))
            tried.replace(at, 1, ", ");
        error = std::string(file) + ": not found (looked for " + tried +
                "; NOLVA_DATA_DIR names another data directory)";
        return std::nullopt;
    }
    // Far larger than the table ever grows; a wrong file is not read whole.
    constexpr std::size_t mostBytes = std::size_t(16) << 20;
    std::string text;
    if (!readRegularFile(*path, text, error, mostBytes))
        return std::nullopt;
    // The parser's message gets the path in front, since the table may have come from any of
    // several data directories.
    std::optional<WorldInventories> inventories = parseWorldInventories(text, error, world);
    if (!inventories)
        error = *path + ": " + error;
    return inventories;
}

std::string configurationShareText(const TypologyComparison& c)
{
    const std::string configuration = c.configuration.empty() ? "no vowels" : configurationText(c.configuration);
    // With no language of this size there is nothing to take a share of, so the sentence ends
    // without a percentage.
    if (c.sameSizeLanguages == 0)
        return configuration + ": no language has " + qualities(c.systemSize);
    return configuration + ": " + languagesCount(c.sameConfigurationLanguages) + " of the " +
           languagesCount(c.sameSizeLanguages) + " languages with " + qualities(c.systemSize) + " (" + fixed(100.0 * c.configurationShare, 1) + "%)";
}

std::string languageDistanceText(const WorldInventories& world, const LanguageDistance& d)
{
    // d.language is not checked here: it must be a valid index into this very world.
    const WorldLanguage& l = world.languages()[d.language];
    return l.name + (l.iso639_3.empty() ? "" : " (" + l.iso639_3 + ")") + " " + fixed(d.distance, 2);
}

std::string repeatedRegionsText(const Configuration& configuration)
{
    std::string out;
    // An out that is still empty marks the first symbol, which takes no comma before it.
    for (char code : repeatedRegions(configuration))
        out += (out.empty() ? "" : ", ") + vowelSymbolUtf8(code);
    // The empty string tells typologyText to leave the line out.
    return out.empty() ? out : out + " more than once: two categories sound nearest to one region's prototype";
}

std::string structureShareText(const TypologyComparison& c)
{
    std::string text = structureText(c.structure) + " (front, back, central), " + std::to_string(c.structure.heights) +
                       (c.structure.heights == 1 ? " height" : " heights");
    if (c.sameSizeLanguages == 0)
        return text;
    // The share is taken among languages with as many vowel qualities as the system, not among the
    // whole world.
    return text + ": " + languagesCount(c.sameStructureLanguages) + " of the " + languagesCount(c.sameSizeLanguages) +
           " languages (" + fixed(100.0 * c.structureShare, 1) + "%)";
}

std::string baselineText(const TypologyBaseline& b)
{
    // One formatter for both kinds of system, so their figures stand in the same order and can be
    // compared. It ends the line itself.
    const auto line = [](const BaselineFigures& f) {
        return "closest language at a median " + fixed(f.closestDistance, 2) + " Bark (normalised " +
               fixed(f.closestNormalisedDistance, 2) + "), configuration attested in " + std::to_string(f.attested) +
               " (mean share " + fixed(100.0 * f.configurationShare, 1) + "%), structure share " +
               fixed(100.0 * f.structureShare, 1) + "%, dispersion " + fixed(f.dispersion, 2) + ", gaps " +
               fixed(f.frontGap, 2) + " and " + fixed(f.backGap, 2) + '\n';
    };
    // The size and the seed are printed once, with the random systems. The 18 spaces put the
    // dispersed line under the first one's text.
    return "against chance    " + std::to_string(b.random.systems) + " random systems of " + vowels(b.size) +
           " (seed " + std::to_string(b.seed) + "): " + line(b.random) + "                  " +
           std::to_string(b.dispersed.systems) + " dispersed: " + line(b.dispersed);
}

// Labels are padded to 18 characters, and lines without a label start with as many spaces, so a
// new line needs the same width. Parts that the comparison leaves empty are dropped.
std::string typologyText(const TypologyComparison& c, const WorldInventories& world, const TypologyBaseline* baseline)
{
    std::string out;
    out += "system            " + vowels(c.systemSize) +
           (c.configuration.empty() ? "" : ": " + configurationText(c.configuration) + " (by sound)") + '\n';
    if (!c.articulatedConfiguration.empty())
        out += "by articulation   " + configurationText(c.articulatedConfiguration) + '\n';
    const std::string repeated = repeatedRegionsText(c.configuration);
    if (!repeated.empty())
        out += "                  " + repeated + '\n';
    out += "in the world      " + configurationShareText(c) + '\n';
    // Needs both an articulated configuration and languages of the same size; otherwise the count
    // and percentage would describe nothing.
    if (c.sameSizeLanguages > 0 && !c.articulatedConfiguration.empty())
        out += "by articulation   " + languagesCount(c.sameArticulatedLanguages) + " of the " +
               languagesCount(c.sameSizeLanguages) + " (" + fixed(100.0 * c.articulatedShare, 1) + "%)\n";
    out += "structure         " + structureShareText(c) + '\n';
    out += "dispersion        " + fixed(c.dispersion, 2) + " (sum of 1/d^2; languages of this size: median " +
           fixed(c.worldDispersion, 2) + ")\n";
    out += "edge gaps         front " + fixed(c.gaps.front, 2) + ", back " + fixed(c.gaps.back, 2) +
           " Bark of F2' at the outermost vowels' F1\n";
    // A null baseline leaves the two lines on chance out.
    if (baseline)
        out += baselineText(*baseline);
    // The count may be weighted, and the singular is for exactly 1: 1.50 reads "languages".
    if (!c.mostCommonConfiguration.empty())
        out += "most common       " + configurationText(c.mostCommonConfiguration) + " (" +
               languagesCount(c.mostCommonLanguages) + (c.mostCommonLanguages == 1 ? " language" : " languages") +
               "), at " + fixed(c.distanceToMostCommon, 2) + " Bark\n";
    // Appends to out through its capture; the plain and the normalised list share this layout.
    const auto list = [&](const std::vector<LanguageDistance>& closest) {
        for (const LanguageDistance& d : closest) {
            const WorldLanguage& l = world.languages()[d.language];
            std::string name = "  " + l.name + (l.iso639_3.empty() ? "" : " (" + l.iso639_3 + ")");
            // The 32 characters include the two of indentation. A longer name is not cut but
            // pushes its distance to the right.
            out += padded(name, 32) + " " + fixed(d.distance, 2) + "  " + configurationText(l.configuration) + '\n';
        }
    };
    out += "closest languages (perceptual distance in Bark):\n";
    list(c.closest);
    out += "closest after normalising both (Lobanov, to the world's average extent):\n";
    list(c.closestNormalised);
    // A system without vowels gets no table, not even the heading.
    if (c.systemSize > 0) {
        out += "vowels            by sound  by articulation  F1     F2'    inside the edge\n";
        for (std::size_t i = 0; i < c.vowels.size(); ++i) {
            const TypologyVowel& v = c.vowels[i];
            // The widths 10, 17, 7 and 7 match the heading's columns after its 18-character label;
            // change both together.
            out += "                  " + padded(vowelSymbolUtf8(v.soundRegion), 10) +
                   padded(vowelSymbolUtf8(v.articulatedRegion), 17) + padded(fixed(v.percept.f1, 2), 7) +
                   padded(fixed(v.percept.f2Prime, 2), 7) + fixed(v.edgeDistance, 2) + '\n';
        }
    }
    // This is the number of inventories in the table, not a weighted count like those above.
    const std::size_t languages = world.languages().size();
    out += "(" + std::to_string(languages) + (languages == 1 ? " language" : " languages") + " of " +
           std::string(worldDescription(world.world())) + "; their vowels heard at their region's prototype)\n";
    return out;
}

// Two kinds times seven figures, then the seed: 15 columns, the first being
// random_configuration_share. There is no tab in front and no newline at the end, so the caller
// joins it to its own columns.
std::string baselineHeader()
{
    std::string header;
    for (const char* kind : {"random", "dispersed"})
        for (const char* column : {"configuration_share", "structure_share", "closest_distance_bark",
                                   "closest_normalised_distance_bark", "dispersion", "front_gap_bark",
                                   "back_gap_bark"})
            header += std::string(header.empty() ? "" : "\t") + kind + "_" + column;
    return header + "\tbaseline_seed";
}

std::string baselineCells(const TypologyBaseline& b)
{
    std::string cells;
    // The kinds and the seven figures must follow baselineHeader's order, since nothing else ties
    // a value to its column name.
    for (const BaselineFigures* f : {&b.random, &b.dispersed})
        for (double value : {f->configurationShare, f->structureShare, f->closestDistance,
                             f->closestNormalisedDistance, f->dispersion, f->frontGap, f->backGap})
            cells += (cells.empty() ? "" : "\t") + tsvNumber(value);
    return cells + '\t' + std::to_string(b.seed);
}

// Sixteen columns, matched by position with the cells of typologyRows. Unlike the rows, the header
// does not end in a newline.
std::string typologyHeader()
{
    return "system_size\tsystem_configuration\trank\tlanguage\tupsid_number\tiso639_3\tvowel_qualities\t"
           "configuration\tsame_configuration\tdistance_bark\tfront_periphery\tback_periphery\tcentral\theights\tsame_structure\t"
           "normalised_distance_bark";
}

// Measures the system against the world twice, normalised and plain. The plain distances set the
// order and the rank; the normalised ones are an extra column.
std::string typologyRows(const SystemVowels& system, const WorldInventories& world, double lambda)
{
    const Configuration mine = soundConfiguration(system.percepts, lambda);
    const VowelStructure structure = vowelStructure(mine);
    // Indexed by language and not by rank, because the two distance lists may be ordered
    // differently.
    std::vector<double> normalised(world.languages().size(), 0.0);
    for (const LanguageDistance& d : distancesToWorld(system, world, lambda, true))
        normalised[d.language] = d.distance;
    // A system without vowels has no configuration: NA, as in the sweep's table.
    const std::string prefix = std::to_string(mine.size()) + '\t' +
                               (mine.empty() ? std::string(tsvMissing) : tsvEscape(configurationText(mine))) + '\t';
    std::string out;
    // Ranks are consecutive, so languages at equal distances still get different ones.
    int rank = 0;
    for (const LanguageDistance& d : distancesToWorld(system, world, lambda)) {
        const WorldLanguage& l = world.languages()[d.language];
        out += prefix + std::to_string(++rank) + '\t' + tsvEscape(l.name) + '\t' + std::to_string(l.upsidNumber) +
               '\t' + (l.iso639_3.empty() ? std::string(tsvMissing) : tsvEscape(l.iso639_3)) + '\t' +
               std::to_string(l.configuration.size()) + '\t' + tsvEscape(configurationText(l.configuration)) + '\t' +
               (l.configuration == mine ? "1" : "0") + '\t' + tsvNumber(d.distance) + '\t';
        const VowelStructure theirs = vowelStructure(l.configuration);
        // The same_structure cell asks for an equal number of vowel qualities as well as an equal
        // structure.
        out += std::to_string(theirs.front) + '\t' + std::to_string(theirs.back) + '\t' +
               std::to_string(theirs.central) + '\t' + std::to_string(theirs.heights) + '\t' +
               (theirs == structure && l.configuration.size() == mine.size() ? "1" : "0") + '\t' +
               tsvNumber(normalised[d.language]) + '\n';
    }
    return out;
}
