#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/Tsv.h"
#include "model/Typology.h"

// The world's tables: UPSID's, and PHOIBLE's of which two worlds are made.

namespace {

std::string_view trimmedLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool wholeNumber(std::string_view text, int& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::optional<WorldInventories> parseUpsid(std::string_view text, std::string& error)
{
    static constexpr std::string_view header = "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa";
    std::vector<WorldLanguage> languages;
    std::size_t start = 0;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmedLine(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != header)
                return fail("the header is not \"" + std::string(header) + "\"");
            continue;
        }
        if (line.empty())
            continue;
        std::vector<std::string_view> fields;
        splitTsvLine(line, fields);
        if (fields.size() != 6)
            return fail("6 tab-separated fields expected, found " + std::to_string(fields.size()));
        WorldLanguage language;
        language.name = std::string(fields[0]);
        if (language.name.empty())
            return fail("no language name");
        const std::string_view number = fields[1];
        const auto [end1, ec1] = std::from_chars(number.data(), number.data() + number.size(), language.upsidNumber);
        if (ec1 != std::errc() || end1 != number.data() + number.size() || language.upsidNumber <= 0)
            return fail("UPSID number \"" + std::string(number) + "\" is not a positive whole number");
        if (fields[2] != "NA")
            language.iso639_3 = std::string(fields[2]);
        int qualities = 0;
        const std::string_view count = fields[3];
        const auto [end2, ec2] = std::from_chars(count.data(), count.data() + count.size(), qualities);
        if (ec2 != std::errc() || end2 != count.data() + count.size())
            return fail("vowel count \"" + std::string(count) + "\" is not a whole number");
        const std::optional<Configuration> regions = parseConfiguration(fields[4]);
        if (!regions)
            return fail("\"" + std::string(fields[4]) + "\" holds a word that is not a vowel region's symbol");
        if (static_cast<int>(regions->size()) != qualities || qualities == 0)
            return fail(std::to_string(regions->size()) + " regions for " + std::to_string(qualities) +
                        " vowel qualities");
        if (std::adjacent_find(regions->begin(), regions->end()) != regions->end())
            return fail("a region appears twice in \"" + std::string(fields[4]) + "\"");
        language.configuration = *regions;
        language.ipa = std::string(fields[5]);
        languages.push_back(std::move(language));
    }
    if (lineNumber == 0) {
        error = "empty";
        return std::nullopt;
    }
    if (languages.empty()) {
        error = "no languages";
        return std::nullopt;
    }
    return WorldInventories(std::move(languages));
}

std::optional<WorldInventories> parsePhoible(std::string_view text, std::string& error, World world)
{
    static constexpr std::string_view header =
        "language\tinventory_id\tsource\tiso639_3\tglottocode\tfamily\tvowel_qualities\tregions\tipa\t"
        "representative\tfamily_weight\tvowel_segments\tcount_vowels";
    constexpr std::size_t columns = 13;
    std::vector<WorldLanguage> languages;
    std::size_t start = 0;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    std::vector<std::string_view> fields;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmedLine(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != header)
                return fail("the header is not PHOIBLE's vowel table's");
            continue;
        }
        if (line.empty())
            continue;
        splitTsvLine(line, fields);
        if (fields.size() != columns)
            return fail(std::to_string(columns) + " tab-separated fields expected, found " +
                        std::to_string(fields.size()));
        WorldLanguage language;
        language.name = std::string(fields[0]);
        if (language.name.empty())
            return fail("no language name");
        if (!wholeNumber(fields[1], language.upsidNumber) || language.upsidNumber <= 0)
            return fail("inventory id \"" + std::string(fields[1]) + "\" is not a positive whole number");
        if (fields[3] != "NA")
            language.iso639_3 = std::string(fields[3]);
        language.family = std::string(fields[5]);
        int qualities = 0;
        if (!wholeNumber(fields[6], qualities))
            return fail("vowel count \"" + std::string(fields[6]) + "\" is not a whole number");
        const std::optional<Configuration> regions = parseConfiguration(fields[7]);
        if (!regions)
            return fail("\"" + std::string(fields[7]) + "\" holds a word that is not a vowel region's symbol");
        if (static_cast<int>(regions->size()) != qualities || qualities == 0)
            return fail(std::to_string(regions->size()) + " regions for " + std::to_string(qualities) +
                        " vowel qualities");
        if (std::adjacent_find(regions->begin(), regions->end()) != regions->end())
            return fail("a region appears twice in \"" + std::string(fields[7]) + "\"");
        if (fields[9] != "0" && fields[9] != "1")
            return fail("representative \"" + std::string(fields[9]) + "\" is neither 0 nor 1");
        double weight = 0.0;
        if (!readTsvNumber(fields[10], weight) || !(weight >= 0.0 && weight <= 1.0) ||
            (fields[9] == "1") != (weight > 0.0))
            return fail("family weight \"" + std::string(fields[10]) +
                        "\" is not a share above 0 for a representative, 0 for another");
        if (fields[9] != "1")
            continue;
        language.configuration = *regions;
        language.ipa = std::string(fields[8]);
        language.weight = world == World::phoibleFamilies ? weight : 1.0;
        languages.push_back(std::move(language));
    }
    if (lineNumber == 0) {
        error = "empty";
        return std::nullopt;
    }
    if (languages.empty()) {
        error = "no languages";
        return std::nullopt;
    }
    return WorldInventories(std::move(languages), world);
}

}  // namespace

std::string_view worldName(World world)
{
    switch (world) {
    case World::phoible:
        return "phoible";
    case World::phoibleFamilies:
        return "phoible-families";
    case World::upsid:
        break;
    }
    return "upsid";
}

std::optional<World> worldNamed(std::string_view name)
{
    for (World w : {World::upsid, World::phoible, World::phoibleFamilies})
        if (worldName(w) == name)
            return w;
    return std::nullopt;
}

std::string worldNames()
{
    return "upsid, phoible, phoible-families";
}

std::string_view worldDescription(World world)
{
    switch (world) {
    case World::phoible:
        return "PHOIBLE, one inventory per language";
    case World::phoibleFamilies:
        return "PHOIBLE, each family once";
    case World::upsid:
        break;
    }
    return "UPSID";
}

std::string_view worldFile(World world)
{
    return world == World::upsid ? worldInventoriesFile : phoibleInventoriesFile;
}

std::optional<WorldInventories> parseWorldInventories(std::string_view text, std::string& error, World world)
{
    return world == World::upsid ? parseUpsid(text, error) : parsePhoible(text, error, world);
}
