/*
 * Keeps one time-out for the whole program, 600000 ms at first, which the static methods read,
 * replace or reset.
 */
#include "zoning/ZoningSettings.h"

#include "foundation/AtomicSetting.h"

namespace {
AtomicSetting<unsigned int> g_longCallTimeoutMs{600000, 1};
}  // namespace

unsigned int ZoningSettings::longCallTimeoutMs() { return g_longCallTimeoutMs.get(); }
void ZoningSettings::setLongCallTimeoutMs(unsigned int ms) { g_longCallTimeoutMs.set(ms); }
void ZoningSettings::resetDefaults() { g_longCallTimeoutMs.reset(); }
