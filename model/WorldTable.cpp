/*
 * Turns the tab-separated text of a world's vowel inventories into a WorldInventories, and maps
 * each World to its name, description and file. parseWorldInventories picks the UPSID or the
 * PHOIBLE parser; both hand their header, column count and a row reader to readWorldTable, which
 * walks the lines, while readLanguage checks the cells the two formats share. The first wrong row
 * ends the parse: its reason travels back as a non-empty string and comes out in `error` with the
 * line number. On success `error` is left untouched, so callers judge by the returned optional.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/Tsv.h"
#include "model/Typology.h"

// The world's tables: UPSID's, and PHOIBLE's of which two worlds are made.

namespace {

// Lines are split at '\n' alone, so a file with CRLF endings would otherwise keep a '\r' that
// spoils the header comparison and the last cell.
std::string_view trimmedLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The whole cell must be used up: "12a" stops at the 'a' and fails, as do an empty cell, a leading
// space or plus sign, and a number too large for int. A minus sign passes, so callers check the
// range themselves.
bool wholeNumber(std::string_view text, int& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads a table of the world's languages: its header first, blank lines
// skipped, each row of `columns` cells handed to readRow, which gives why the
// row is wrong (nothing when it is right). The languages it keeps make the
// world; a table without any is refused.
template <class ReadRow>
std::optional<WorldInventories> readWorldTable(std::string_view text, std::string_view header,
                                               const std::string& notTheHeader, std::size_t columns, World world,
                                               std::string& error, ReadRow readRow)
{
    // The cells in `fields` are views into `text`, and the vector is reused from row to row, so a
    // row reader has to copy what it keeps.
    std::vector<WorldLanguage> languages;
    std::vector<std::string_view> fields;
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
        // Past the last line this lands beyond text.size() and ends the loop; a closing newline
        // therefore adds no extra line.
        start = end + 1;
        // Counted before blank lines are skipped, so that the number in an error is the line's
        // place in the file.
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != header)
                return fail(notTheHeader);
            continue;
        }
        if (line.empty())
            continue;
        splitTsvLine(line, fields);
        if (fields.size() != columns)
            return fail(std::to_string(columns) + " tab-separated fields expected, found " +
                        std::to_string(fields.size()));
        // An empty reason means only that the row is valid: a reader may accept a row without
        // adding a language.
        if (std::string why = readRow(fields, languages); !why.empty())
            return fail(why);
    }
    if (lineNumber == 0) {
        error = "empty";
        return std::nullopt;
    }
    // Reached by a header alone, or when no valid row was kept.
    if (languages.empty()) {
        error = "no languages";
        return std::nullopt;
    }
    return WorldInventories(std::move(languages), world);
}

// The cells every world's table has: the language's name, its number there,
// its count of vowel qualities and their regions, which must agree. Gives why
// they are wrong, or nothing.
std::string readLanguage(std::string_view name, std::string_view number, const char* numberIs,
                         std::string_view count, std::string_view regionsText, WorldLanguage& language)
{
    language.name = std::string(name);
    if (language.name.empty())
        return "no language name";
    if (!wholeNumber(number, language.upsidNumber) || language.upsidNumber <= 0)
        return std::string(numberIs) + " \"" + std::string(number) + "\" is not a positive whole number";
    int qualities = 0;
    if (!wholeNumber(count, qualities))
        return "vowel count \"" + std::string(count) + "\" is not a whole number";
    const std::optional<Configuration> regions = parseConfiguration(regionsText);
    if (!regions)
        return "\"" + std::string(regionsText) + "\" holds a word that is not a vowel region's symbol";
    // A count of 0 is refused even when it agrees with an empty region list. A negative count
    // can't equal a size, so it fails here too: 4 regions against a count of 5 gives "4 regions
    // for 5 vowel qualities".
    if (static_cast<int>(regions->size()) != qualities || qualities == 0)
        return std::to_string(regions->size()) + " regions for " + std::to_string(qualities) + " vowel qualities";
    // Only neighbours are compared, so this relies on equal regions standing side by side in the
    // parsed configuration.
    if (std::adjacent_find(regions->begin(), regions->end()) != regions->end())
        return "a region appears twice in \"" + std::string(regionsText) + "\"";
    language.configuration = *regions;
    return {};
}

std::optional<WorldInventories> parseUpsid(std::string_view text, std::string& error)
{
    static constexpr std::string_view header = "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa";
    return readWorldTable(
        text, header, "the header is not \"" + std::string(header) + "\"", 6, World::upsid, error,
        [](const std::vector<std::string_view>& fields, std::vector<WorldLanguage>& languages) {
            WorldLanguage language;
            if (std::string why = readLanguage(fields[0], fields[1], "UPSID number", fields[3], fields[4], language);
                !why.empty())
                return why;
            // "NA" marks a missing code; the field then keeps its default.
            if (fields[2] != "NA")
                language.iso639_3 = std::string(fields[2]);
            language.ipa = std::string(fields[5]);
            languages.push_back(std::move(language));
            return std::string();
        });
}

std::optional<WorldInventories> parsePhoible(std::string_view text, std::string& error, World world)
{
    static constexpr std::string_view header =
        "language\tinventory_id\tsource\tiso639_3\tglottocode\tfamily\tvowel_qualities\tregions\tipa\t"
        "representative\tfamily_weight\tvowel_segments\tcount_vowels";
    return readWorldTable(
        text, header, "the header is not PHOIBLE's vowel table's", 13, world, error,
        [world](const std::vector<std::string_view>& fields, std::vector<WorldLanguage>& languages) {
            WorldLanguage language;
            if (std::string why = readLanguage(fields[0], fields[1], "inventory id", fields[6], fields[7], language);
                !why.empty())
                return why;
            if (fields[3] != "NA")
                language.iso639_3 = std::string(fields[3]);
            language.family = std::string(fields[5]);
            if (fields[9] != "0" && fields[9] != "1")
                return "representative \"" + std::string(fields[9]) + "\" is neither 0 nor 1";
            double weight = 0.0;
            // Written as a negated range so that NaN is refused as well. The last test ties the
            // two cells together: representative "1" with weight 0 fails, and so does "0" with
            // weight 0.5.
            if (!readTsvNumber(fields[10], weight) || !(weight >= 0.0 && weight <= 1.0) ||
                (fields[9] == "1") != (weight > 0.0))
                return "family weight \"" + std::string(fields[10]) +
                       "\" is not a share above 0 for a representative, 0 for another";
            // Dropped only after all its checks, so a malformed row is reported even when it isn't
            // a representative.
            if (fields[9] != "1")
                return std::string();
            language.ipa = std::string(fields[8]);
            // A representative with family weight 0.25 counts 0.25 in phoibleFamilies, but 1 in
            // phoible, where languages weigh the same.
            language.weight = world == World::phoibleFamilies ? weight : 1.0;
            languages.push_back(std::move(language));
            return std::string();
        });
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

// Goes through worldName, so the spelling, case included, has one source. A new World must be
// added to this list, and to worldNames, to be found.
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

// Both PHOIBLE worlds read the same file; they differ only in the weights parsePhoible gives.
std::string_view worldFile(World world)
{
    return world == World::upsid ? worldInventoriesFile : phoibleInventoriesFile;
}

std::optional<WorldInventories> parseWorldInventories(std::string_view text, std::string& error, World world)
{
    return world == World::upsid ? parseUpsid(text, error) : parsePhoible(text, error, world);
}
