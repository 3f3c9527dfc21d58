#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Synthesiser.h"
#include "model/VowelShape.h"

struct VowelSystemMeasurement;

// The population's vowel system beside the vowel inventories of the world's
// languages (UPSID, 451 languages, data/typology/vowel-inventories.tsv).
//
// Both sides are written in the simulation's own vowel regions: the 22 regions
// of the vowel-symbol classification, each named by its symbol code. A
// language's vowel qualities are its distinct regions. The comparison comes in
// two kinds:
//  - the configuration, the regions of a system's vowels, and how many
//    languages of the same size have exactly it;
//  - the perceptual distance, a minimum-cost matching of two systems' vowels
//    in the F1/F2' plane, where a language's vowel is heard at the percept of
//    its region's prototype articulation.
// Everything here is pure: it reads its arguments, draws nothing and keeps no
// state.

// A region's prototype: where a vowel of that region sits when a language has
// it, as an articulation the synthesiser turns into formants.
struct RegionPrototype {
    char code = 0;
    double position = 0.0;
    double height = 0.0;
    double rounding = 0.0;
};

// The 22 prototypes, in the order in which configurations are written.
const std::vector<RegionPrototype>& regionPrototypes();

// The prototype of one region; nullptr for a code that is not one of the 22.
const RegionPrototype* regionPrototype(char code);

// The noise-free percept of a region's prototype.
Percept prototypePercept(char code);

// The region a vowel sounds like: the one whose prototype's percept is
// nearest to it in the perceptual distance at this lambda; of equally near
// ones the first in the written order. 0 for a vowel without a percept.
char soundRegion(const Percept& vowel, double lambda);

// A configuration: region codes in the written order (front and central
// columns from high to low, then the back columns from low to high; unrounded
// before rounded), a region as often as the system has vowels in it.
using Configuration = std::vector<char>;

// Sorts codes into the written order.
Configuration configurationOf(std::vector<char> codes);

// "i e ɐ o u": the regions' symbols, separated by blanks; "" for none.
std::string configurationText(const Configuration& configuration);

// The regions a configuration holds more than once, each once, in its order:
// two categories that sound nearest to one prototype.
Configuration repeatedRegions(const Configuration& configuration);

// Reads configurationText back; nullopt when a word is not a region's symbol.
std::optional<Configuration> parseConfiguration(std::string_view text);

// A system's vowels as the comparison sees them: the region of each (of its
// mean articulation, for a population's category; of the language's
// description, for a language) and its percept (Bark), in matching order.
struct SystemVowels {
    std::vector<char> regions;
    std::vector<Percept> percepts;
};

// The regions the vowels sound like (soundRegion), as a configuration.
Configuration soundConfiguration(const std::vector<Percept>& percepts, double lambda);

// A system's structure as typologists describe it: how many of its vowels lie
// on the front periphery (the front unrounded regions i e ɛ a), on the back
// periphery (the back regions, rounded or not), and off both (the front
// rounded and the central regions, the central low /a/ among them), and how
// many heights it tells apart (the five bands of the regions: high, higher
// mid, mid, lower mid, low).
struct VowelStructure {
    int front = 0;
    int back = 0;
    int central = 0;
    int heights = 0;

    friend bool operator==(const VowelStructure&, const VowelStructure&) = default;
};

VowelStructure vowelStructure(const Configuration& configuration);

// "2+2+1" (front, back, central).
std::string structureText(const VowelStructure& structure);

// The categories that count towards the system size (shared by at least the
// measurement's share of agents): the region of their mean articulation and
// their mean percept.
SystemVowels systemVowels(const VowelSystemMeasurement& measurement);

// A configuration's vowels at their prototypes.
SystemVowels prototypeVowels(const Configuration& configuration);

// What an unmatched vowel adds to the distance, in Bark. Neighbouring vowels
// of /i e a o u/ at their prototypes are 1.5 to 2.0 Bark apart at lambda 0.3
// (/o/-/u/ 1.5, /i/-/e/ 1.7, /e/-/a/ 2.0), and agents at the default formant
// noise stop telling two vowels apart below 1.17 Bark. One Bark therefore
// makes a vowel too many or too few cost about as much as one vowel moved half
// way to its neighbour, and a pair more than 2 Bark apart, a different vowel
// by any account, is cheaper left unmatched than matched.
constexpr double unmatchedVowelPenalty = 1.0;

// The perceptual distance between two systems: the smallest total over
// matchings of their vowels of the matched pairs' distances
// sqrt(dF1^2 + lambda * dF2'^2), plus unmatchedVowelPenalty for each vowel
// left without a partner. 0 for identical systems, symmetric bit for bit, and
// independent of the order of the vowels. A vowel with an undefined (NaN)
// percept is never matched.
double systemDistance(const std::vector<Percept>& a, const std::vector<Percept>& b, double lambda);

// One language of the world's table.
struct WorldLanguage {
    std::string name;
    // Its number in its database: the UPSID number, or PHOIBLE's InventoryID.
    int upsidNumber = 0;
    std::string iso639_3;  // "" when unknown
    Configuration configuration;
    std::string ipa;  // the source's symbols, one word a region
    std::string family;  // "" where the table gives none
    // What the language counts for in the world's counts and medians.
    double weight = 1.0;
};

// The worlds a system can be set beside: UPSID's 451 languages, one per
// family group by design; PHOIBLE with one inventory per language; PHOIBLE
// with every family counting once (each language weighted by one over the
// languages of its family).
enum class World { upsid, phoible, phoibleFamilies };

// "upsid", "phoible", "phoible-families", and back; nullopt for another name.
std::string_view worldName(World world);
std::optional<World> worldNamed(std::string_view name);
// "upsid, phoible, phoible-families", for messages.
std::string worldNames();
// How people read it: "UPSID", "PHOIBLE, one inventory per language", ...
std::string_view worldDescription(World world);

// The world's vowel inventories, with every language's prototype percepts
// worked out once.
class WorldInventories {
public:
    explicit WorldInventories(std::vector<WorldLanguage> languages, World world = World::upsid);

    World world() const { return world_; }

    const std::vector<WorldLanguage>& languages() const { return languages_; }
    const std::vector<Percept>& percepts(std::size_t language) const { return percepts_[language]; }
    // The language's percepts normalised to the world's average extent.
    const std::vector<Percept>& normalised(std::size_t language) const { return normalised_[language]; }
    // The average over the languages of each one's extent: where the
    // normalisation puts every system.
    const PerceptExtent& averageExtent() const { return averageExtent_; }
    // The space the synthesiser reaches, measured once with the world.
    const ReachableSpace& reachableSpace() const { return space_; }

    // The counts are sums of the languages' weights: whole numbers but in the
    // family-weighted world.
    double languagesWithStructure(const VowelStructure& structure, int size) const;
    // The (weighted) median dispersion energy of the languages of this size
    // at this lambda; NaN when no language has this size.
    double medianDispersion(int size, double lambda) const;

    double languagesOfSize(int size) const;
    double languagesWith(const Configuration& configuration) const;
    // The configuration most languages of this size have; among equally
    // common ones the first in the written order of regions. Empty when no
    // language has this size.
    Configuration mostCommonConfiguration(int size) const;

private:
    std::vector<WorldLanguage> languages_;
    World world_ = World::upsid;
    std::vector<std::vector<Percept>> percepts_;
    std::vector<std::vector<Percept>> normalised_;
    PerceptExtent averageExtent_;
    ReachableSpace space_;
};

// The world's table as text: for UPSID TSV with the header language,
// upsid_number, iso639_3, vowel_qualities, regions, ipa; for the PHOIBLE
// worlds the PHOIBLE table (data/typology/README.md), of which the
// representative inventories are taken. On bad text: nullopt and the reason,
// with its line, in error.
std::optional<WorldInventories> parseWorldInventories(std::string_view text, std::string& error,
                                                      World world = World::upsid);

// The files' names inside the program's data directory.
inline constexpr std::string_view worldInventoriesFile = "typology/vowel-inventories.tsv";
inline constexpr std::string_view phoibleInventoriesFile = "typology/phoible-vowel-inventories.tsv";
std::string_view worldFile(World world);

struct LanguageDistance {
    std::size_t language = 0;  // index into WorldInventories::languages()
    double distance = 0.0;     // Bark
};

// Every language by its distance to the system, smallest first; equal
// distances in the order of the UPSID numbers. Normalised: both the system
// and the languages normalised to the world's average extent first.
std::vector<LanguageDistance> distancesToWorld(const SystemVowels& system, const WorldInventories& world,
                                               double lambda, bool normalised = false);

// One vowel of a compared system: its percept, the region it sounds like and
// the region of its articulation, and how far inside the reachable space's
// outline it lies (ReachableSpace::edgeDistance at the comparison's lambda).
struct TypologyVowel {
    Percept percept;
    char soundRegion = 0;
    char articulatedRegion = 0;
    double edgeDistance = 0.0;
};

struct TypologyComparison {
    int systemSize = 0;
    // The system's vowels named by how they sound (soundRegion), the
    // comparison's configuration; two vowels may sound like one region.
    Configuration configuration;
    double sameSizeLanguages = 0;
    double sameConfigurationLanguages = 0;
    // sameConfigurationLanguages / sameSizeLanguages; NaN when no language
    // has this many vowel qualities.
    double configurationShare = 0.0;
    // The same by the regions of the vowels' articulations.
    Configuration articulatedConfiguration;
    double sameArticulatedLanguages = 0;
    double articulatedShare = 0.0;
    // The structure of the configuration by sound, and the languages of the
    // same size that share it (count and share; NaN share as above).
    VowelStructure structure;
    double sameStructureLanguages = 0;
    double structureShare = 0.0;
    // Dispersion energy of the system and the median of the languages of its
    // size, at the comparison's lambda.
    double dispersion = 0.0;
    double worldDispersion = 0.0;
    // The system's vowels in its own order, and its front and back gaps.
    std::vector<TypologyVowel> vowels;
    EdgeGaps gaps;
    // Empty, with 0 languages and a NaN distance, when no language has this
    // size.
    Configuration mostCommonConfiguration;
    double mostCommonLanguages = 0;
    double distanceToMostCommon = 0.0;
    // The closest languages, at most as many as asked for, raw and after
    // both sides are normalised.
    std::vector<LanguageDistance> closest;
    std::vector<LanguageDistance> closestNormalised;
};

TypologyComparison compareWithWorld(const SystemVowels& system, const WorldInventories& world, double lambda,
                                    int closestCount = 5);
