// Entry and exit trace lines of the discovery, signature and switch-call code.
#ifndef ZELT_DISCTRACE_H
#define ZELT_DISCTRACE_H

#include "foundation/LogManager.h"

// The method's text is formed only while the category is traced.
#define ORV_DISC_TRACE(category, prefix, method)                                 \
    do {                                                                         \
        if (LogManager::mayTrace(category))                                      \
            LogManager::trace(category, prefix, method, "", __FILE__, __LINE__); \
    } while (0)

#endif
