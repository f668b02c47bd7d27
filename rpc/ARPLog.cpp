#include "rpc/ARPLog.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/LogManager.h"
#include "foundation/VestrelString.h"

void arpLog(char const *format, ...)
{
    if (!LogManager::mayTrace(Vstl_ConnectionMgr))
        return;  // nothing is formatted while the category is not traced
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    try {
        LogManager::trace(VestrelString(Vstl_ConnectionMgr), VestrelString(text));
    } catch (...) {
        // Tracing never disturbs the receiver.
    }
}
