// Fills a request line in one call, for the header and message tests.
#ifndef TESTS_ADAPTERS_HTTP_REQUESTLINEUTIL_H
#define TESTS_ADAPTERS_HTTP_REQUESTLINEUTIL_H

#include <cstdint>

#include "adapters/http/HTTPHeader.h"

inline void setRequestLine(HTTPRequestLine &line, char const *method, char const *uri, int32_t version,
                           int32_t protocol = HTTP_PROTOCOL_HTTP)
{
    line.setMethod(method);
    line.setURI(uri);
    line.setProtocol(protocol);
    line.setVersion(version);
}

#endif
