#include "document/TypologyTable.h"


#include "io/DataFiles.h"
#include "io/NumberText.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace {

std::string fixed(double value, int decimals)
{
    return fixedDecimals(value, decimals, "-");
}

std::string vowels(int n)
{
    return std::to_string(n) + (n == 1 ? " vowel" : " vowels");
}

std::string qualities(int n)
{
    return std::to_string(n) + (n == 1 ? " vowel quality" : " vowel qualities");
}

}  // namespace

std::optional<WorldInventories> loadWorldInventories(std::string& error, std::string_view dataDir)
{
    std::string tried;
    const std::optional<std::string> path = findDataFile(worldInventoriesFile, &tried, dataDir);
    if (!path) {
        while (!tried.empty() && tried.back() == '\n')
            tried.pop_back();
        for (std::size_t at = tried.find('\n'); at != std::string::npos; at = tried.find('\n', at))
            tried.replace(at, 1, ", ");
        error = std::string(worldInventoriesFile) + ": not found (looked for " + tried +
                "; NOLVA_DATA_DIR names another data directory)";
        return std::nullopt;
    }
    // Far larger than the table ever grows; a wrong file is not read whole.
    constexpr std::size_t mostBytes = std::size_t(16) << 20;
    std::string text;
    if (!readRegularFile(*path, text, error, mostBytes))
        return std::nullopt;
    std::optional<WorldInventories> world = parseWorldInventories(text, error);
    if (!world)
        error = *path + ": " + error;
    return world;
}

std::string configurationShareText(const TypologyComparison& c)
{
    const std::string configuration = c.configuration.empty() ? "no vowels" : configurationText(c.configuration);
    if (c.sameSizeLanguages == 0)
        return configuration + ": no language has " + qualities(c.systemSize);
    return configuration + ": " + std::to_string(c.sameConfigurationLanguages) + " of the " +
           std::to_string(c.sameSizeLanguages) + " languages with " + qualities(c.systemSize) + " (" + fixed(100.0 * c.configurationShare, 1) + "%)";
}

std::string languageDistanceText(const WorldInventories& world, const LanguageDistance& d)
{
    const WorldLanguage& l = world.languages()[d.language];
    return l.name + (l.iso639_3.empty() ? "" : " (" + l.iso639_3 + ")") + " " + fixed(d.distance, 2);
}

std::string typologyText(const TypologyComparison& c, const WorldInventories& world)
{
    std::string out;
    out += "system            " + vowels(c.systemSize) +
           (c.configuration.empty() ? "" : ": " + configurationText(c.configuration)) + '\n';
    out += "in the world      " + configurationShareText(c) + '\n';
    if (!c.mostCommonConfiguration.empty())
        out += "most common       " + configurationText(c.mostCommonConfiguration) + " (" +
               std::to_string(c.mostCommonLanguages) + (c.mostCommonLanguages == 1 ? " language" : " languages") +
               "), at " + fixed(c.distanceToMostCommon, 2) + " Bark\n";
    out += "closest languages (perceptual distance in Bark):\n";
    for (const LanguageDistance& d : c.closest) {
        const WorldLanguage& l = world.languages()[d.language];
        std::string name = "  " + l.name + (l.iso639_3.empty() ? "" : " (" + l.iso639_3 + ")");
        // Pad by characters, not bytes: names are ASCII, but be safe.
        std::size_t width = 0;
        for (unsigned char ch : name)
            width += (ch & 0xC0) != 0x80;
        if (width < 32)
            name.append(32 - width, ' ');
        out += name + " " + fixed(d.distance, 2) + "  " + configurationText(l.configuration) + '\n';
    }
    const std::size_t languages = world.languages().size();
    out += "(" + std::to_string(languages) + (languages == 1 ? " language" : " languages") +
           " of UPSID; their vowels heard at their region's prototype)\n";
    return out;
}

std::string typologyHeader()
{
    return "system_size\tsystem_configuration\trank\tlanguage\tupsid_number\tiso639_3\tvowel_qualities\t"
           "configuration\tsame_configuration\tdistance_bark";
}

std::string typologyRows(const SystemVowels& system, const WorldInventories& world, double lambda)
{
    const Configuration mine = configurationOf(system.regions);
    // A system without vowels has no configuration: NA, as in the sweep's table.
    const std::string prefix = std::to_string(mine.size()) + '\t' +
                               (mine.empty() ? std::string(tsvMissing) : tsvEscape(configurationText(mine))) + '\t';
    std::string out;
    int rank = 0;
    for (const LanguageDistance& d : distancesToWorld(system, world, lambda)) {
        const WorldLanguage& l = world.languages()[d.language];
        out += prefix + std::to_string(++rank) + '\t' + tsvEscape(l.name) + '\t' + std::to_string(l.upsidNumber) +
               '\t' + (l.iso639_3.empty() ? std::string(tsvMissing) : tsvEscape(l.iso639_3)) + '\t' +
               std::to_string(l.configuration.size()) + '\t' + tsvEscape(configurationText(l.configuration)) + '\t' +
               (l.configuration == mine ? "1" : "0") + '\t' + tsvNumber(d.distance) + '\n';
    }
    return out;
}
