/*
 * Passes printf-style trace lines to LogManager under the Vstl_ConnectionMgr category.
 */
#include "rpc/ARPLog.h"

#include <cstdarg>

#include "foundation/LogManager.h"

void arpLog(char const *format, ...)
{
    va_list ap;
    va_start(ap, format);
    LogManager::vtracef(Vstl_ConnectionMgr, format, ap);
    va_end(ap);
}
