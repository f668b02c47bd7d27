#include "adapters/http/HTTPTrace.h"

#include "foundation/LogManager.h"

void HTTPTrace::trace(char const *prefix, char const *method, char const *file, int line)
{
    LogManager::trace(HTTP_LOG_CATEGORY, prefix, method, "", file, line);
}

void HTTPTrace::message(std::string const &text)
{
    LogManager::trace(VestrelString(HTTP_LOG_CATEGORY), VestrelString(text));
}

bool HTTPTrace::enabled()
{
    return LogManager::tracingOn(VestrelString(HTTP_LOG_CATEGORY));
}
