#pragma once

#include <QString>

#include "model/Typology.h"

struct VowelSystemMeasurement;

// What the Vowel System window says under its table: how common the system's
// configuration is among the world's languages of its size, and which
// languages it is closest to. world null: why there is no comparison.
QString typologyCaption(const VowelSystemMeasurement& m, const WorldInventories* world, const QString& unavailable,
                        double lambda);
