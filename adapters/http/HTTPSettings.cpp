#include "adapters/http/HTTPSettings.h"

#include <atomic>

namespace {
std::atomic<int> g_quietWait{HTTPSettings::DEFAULT_QUIET_WAIT_MILLIS};
std::atomic<int> g_connectTimeout{HTTPSettings::DEFAULT_CONNECT_TIMEOUT_MILLIS};
std::atomic<int> g_exchangeTimeout{HTTPSettings::DEFAULT_EXCHANGE_TIMEOUT_MILLIS};
std::atomic<std::size_t> g_maxAnswer{HTTPSettings::DEFAULT_MAX_ANSWER_BYTES};

int nonNegative(int v) { return v < 0 ? 0 : v; }
} // namespace

int HTTPSettings::getQuietWaitMillis() { return g_quietWait.load(); }
void HTTPSettings::setQuietWaitMillis(int millis) { g_quietWait.store(nonNegative(millis)); }
int HTTPSettings::getConnectTimeoutMillis() { return g_connectTimeout.load(); }
void HTTPSettings::setConnectTimeoutMillis(int millis) { g_connectTimeout.store(nonNegative(millis)); }
int HTTPSettings::getExchangeTimeoutMillis() { return g_exchangeTimeout.load(); }
void HTTPSettings::setExchangeTimeoutMillis(int millis) { g_exchangeTimeout.store(nonNegative(millis)); }
std::size_t HTTPSettings::getMaxAnswerBytes() { return g_maxAnswer.load(); }
void HTTPSettings::setMaxAnswerBytes(std::size_t bytes) { g_maxAnswer.store(bytes); }

void HTTPSettings::reset()
{
    g_quietWait.store(DEFAULT_QUIET_WAIT_MILLIS);
    g_connectTimeout.store(DEFAULT_CONNECT_TIMEOUT_MILLIS);
    g_exchangeTimeout.store(DEFAULT_EXCHANGE_TIMEOUT_MILLIS);
    g_maxAnswer.store(DEFAULT_MAX_ANSWER_BYTES);
}
