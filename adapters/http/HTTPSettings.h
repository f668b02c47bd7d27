// Settings of the HTTP adapter. The defaults are the production values; tests
// shorten the waits. Values are read at the start of every wait, so a change
// applies to the next one. All of them are safe to change from any thread.
#ifndef ADAPTERS_HTTP_HTTPSETTINGS_H
#define ADAPTERS_HTTP_HTTPSETTINGS_H

#include <cstddef>

class HTTPSettings {
public:
    // How long a receive waits for the next bytes before it takes the server as
    // finished (default 5000 ms).
    static int getQuietWaitMillis();
    static void setQuietWaitMillis(int millis);

    // Longest a connect may take; 0 leaves it to the system (default 0).
    static int getConnectTimeoutMillis();
    static void setConnectTimeoutMillis(int millis);

    // Longest one exchange may spend receiving an answer, so a server that keeps
    // trickling bytes cannot hold the caller forever; 0 means no limit
    // (default 120000 ms).
    static int getExchangeTimeoutMillis();
    static void setExchangeTimeoutMillis(int millis);

    // Largest answer an exchange accepts (default 16 MiB).
    static std::size_t getMaxAnswerBytes();
    static void setMaxAnswerBytes(std::size_t bytes);

    // Puts every setting back to its default.
    static void reset();

    static const int DEFAULT_QUIET_WAIT_MILLIS = 5000;
    static const int DEFAULT_CONNECT_TIMEOUT_MILLIS = 0;
    static const int DEFAULT_EXCHANGE_TIMEOUT_MILLIS = 120000;
    static const std::size_t DEFAULT_MAX_ANSWER_BYTES = 16u * 1024u * 1024u;
};

#endif
