/*
 * Builds the caption in one pass: the system's vowels are compared with the inventories once, and
 * the result supplies the share sentence, then the closest languages on a second line. Without
 * inventories it returns early with the reason given by the caller.
 */
#include "views/TypologyCaption.h"

#include <QCoreApplication>

#include "document/TypologyTable.h"
#include "model/VowelSystem.h"

namespace {

// The closest languages the window names; the runner lists more.
constexpr int closestNamed = 3;

// Free functions have no tr of their own, so this one looks texts up under a fixed context.
QString tr(const char* text)
{
    return QCoreApplication::translate("TypologyCaption", text);
}

}  // namespace

QString typologyCaption(const VowelSystemMeasurement& m, const WorldInventories* world, const QString& unavailable,
                        double lambda)
{
    if (!world)
        return tr("No comparison with the world's languages: %1").arg(unavailable);
    const TypologyComparison c = compareWithWorld(systemVowels(m), *world, lambda, closestNamed);
    QStringList closest;
    for (const LanguageDistance& d : c.closest)
        closest << QString::fromStdString(languageDistanceText(*world, d));
    QString text = tr("Among the world's languages (UPSID): %1.").arg(QString::fromStdString(configurationShareText(c)));
    // Left out when empty or when it is the system's own configuration.
    if (!c.mostCommonConfiguration.empty() && c.mostCommonConfiguration != c.configuration)
        text += " " + tr("Most common: %1 (%2).")
                          .arg(QString::fromStdString(configurationText(c.mostCommonConfiguration)))
                          .arg(c.mostCommonLanguages);
    text += "\n" + tr("Closest (distance in Bark): %1.").arg(closest.join(QStringLiteral(", ")));
    return text;
}
