/*
 * Passes enter and exit records to LogManager under the adapter's category.
 */
#include "adapters/http/HTTPTrace.h"

#include "foundation/LogManager.h"

void HTTPTrace::trace(char const *prefix, char const *method, char const *file, int line)
{
    LogManager::trace(HTTP_LOG_CATEGORY, prefix, method, "", file, line);
}
