#include "adapters/http/HTTPTrace.h"

#if __has_include("foundation/LogManager.h")
#include "foundation/LogManager.h"
#define ORV_HTTP_HAVE_LOGMANAGER 1
#endif

void HTTPTrace::trace(char const *prefix, char const *method, char const *file, int line)
{
#ifdef ORV_HTTP_HAVE_LOGMANAGER
    LogManager::trace(VestrelString(HTTP_LOG_CATEGORY), prefix, VestrelString(method), "",
                      VestrelString(file), line);
#else
    (void)prefix; (void)method; (void)file; (void)line;
#endif
}

void HTTPTrace::message(std::string const &text)
{
#ifdef ORV_HTTP_HAVE_LOGMANAGER
    LogManager::trace(VestrelString(HTTP_LOG_CATEGORY), VestrelString(text));
#else
    (void)text;
#endif
}

bool HTTPTrace::enabled()
{
#ifdef ORV_HTTP_HAVE_LOGMANAGER
    return LogManager::tracingOn(VestrelString(HTTP_LOG_CATEGORY));
#else
    return false;
#endif
}
