// Entry and exit trace lines of the discovery, signature and switch-call code.
#ifndef ZELT_DISCTRACE_H
#define ZELT_DISCTRACE_H

#include "foundation/LogManager.h"

#define ORV_DISC_TRACE(category, prefix, method) \
    LogManager::trace(category, prefix, method, "", __FILE__, __LINE__)

#endif
