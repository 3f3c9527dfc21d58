/*
 * Keeps one process-wide switch, on until a caller turns it off.
 */
#include "model/Caches.h"

namespace {
bool enabled = true;
}

bool cachesEnabled()
{
    return enabled;
}

void setCachesEnabled(bool on)
{
    enabled = on;
}
