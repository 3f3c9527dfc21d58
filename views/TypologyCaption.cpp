/*
 * Builds the caption as plain text from one comparison of the measured vowel system with the
 * world's languages. Without inventories it returns a single line with the reason; otherwise there
 * are three lines, for the configuration, the structure with its gaps, and the closest languages.
 */
#include "views/TypologyCaption.h"

#include <QCoreApplication>

#include "document/TypologyTable.h"
#include "model/VowelSystem.h"

namespace {

// The closest languages the window names; the runner lists more.
constexpr int closestNamed = 3;

// A free function has no class to supply a translation context, so the context is named here;
// translations have to be filed under it.
QString tr(const char* text)
{
    return QCoreApplication::translate("TypologyCaption", text);
}

}  // namespace

QString typologyCaption(const VowelSystemMeasurement& m, const WorldInventories* world, const QString& unavailable,
                        double lambda)
{
    // This return must stay ahead of everything below, which dereferences world.
    if (!world)
        return tr("No comparison with the world's languages: %1").arg(unavailable);
    const TypologyComparison c = compareWithWorld(systemVowels(m), *world, lambda, closestNamed);
    const auto names = [&](const std::vector<LanguageDistance>& languages) {
        QStringList list;
        for (const LanguageDistance& d : languages)
            list << QString::fromStdString(languageDistanceText(*world, d));
        return list.join(QStringLiteral(", "));
    };
    // Both values go into one arg call, so a percent marker inside the first is not replaced by
    // the second.
    QString text = tr("Among the world's languages (%1): %2.")
                       .arg(QString::fromStdString(std::string(worldDescription(world->world()))),
                            QString::fromStdString(configurationShareText(c)));
    // Added only when it is known and differs from this system's own configuration, so the caption
    // does not name the same one twice.
    if (!c.mostCommonConfiguration.empty() && c.mostCommonConfiguration != c.configuration)
        text += " " + tr("Most common: %1 (%2).")
                          .arg(QString::fromStdString(configurationText(c.mostCommonConfiguration)))
                          .arg(QString::fromStdString(languagesCount(c.mostCommonLanguages)));
    if (!c.articulatedConfiguration.empty() && c.articulatedConfiguration != c.configuration)
        text += " " + tr("By articulation: %1.").arg(QString::fromStdString(configurationText(c.articulatedConfiguration)));
    const std::string repeated = repeatedRegionsText(c.configuration);
    if (!repeated.empty())
        text += " " + QString::fromStdString(repeated) + ".";
    text += "\n" + tr("Structure: %1. Gaps to the edge: front %2, back %3 Bark.")
                      .arg(QString::fromStdString(structureShareText(c)))
                      .arg(c.gaps.front, 0, 'f', 2)
                      .arg(c.gaps.back, 0, 'f', 2);
    text += "\n" + tr("Closest (distance in Bark): %1; normalised: %2.").arg(names(c.closest), names(c.closestNormalised));
    return text;
}
