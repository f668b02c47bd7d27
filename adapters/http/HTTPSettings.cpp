/*
 * Keeps the adapter's settings in process-wide values that the static getters and setters reach
 * directly, so a change is seen by every user of the adapter in the process. Each value stands
 * alone: no lock spans two of them.
 */
#include "adapters/http/HTTPSettings.h"

#include <limits>

#include "foundation/AtomicSetting.h"

namespace {
constexpr int kIntMax = std::numeric_limits<int>::max();

// Waits below 0 are stored as 0.
AtomicSetting<int> g_quietWait{HTTPSettings::DEFAULT_QUIET_WAIT_MILLIS, 0, kIntMax};
AtomicSetting<int> g_connectTimeout{HTTPSettings::DEFAULT_CONNECT_TIMEOUT_MILLIS, 0, kIntMax};
AtomicSetting<int> g_exchangeTimeout{HTTPSettings::DEFAULT_EXCHANGE_TIMEOUT_MILLIS, 0, kIntMax};
// Takes no range, unlike the waits, so a limit of 0 is not treated specially here.
AtomicSetting<std::size_t> g_maxAnswer{HTTPSettings::DEFAULT_MAX_ANSWER_BYTES};
} // namespace

int HTTPSettings::getQuietWaitMillis() { return g_quietWait.get(); }
void HTTPSettings::setQuietWaitMillis(int millis) { g_quietWait.set(millis); }
int HTTPSettings::getConnectTimeoutMillis() { return g_connectTimeout.get(); }
void HTTPSettings::setConnectTimeoutMillis(int millis) { g_connectTimeout.set(millis); }
int HTTPSettings::getExchangeTimeoutMillis() { return g_exchangeTimeout.get(); }
void HTTPSettings::setExchangeTimeoutMillis(int millis) { g_exchangeTimeout.set(millis); }
std::size_t HTTPSettings::getMaxAnswerBytes() { return g_maxAnswer.get(); }
void HTTPSettings::setMaxAnswerBytes(std::size_t bytes) { g_maxAnswer.set(bytes); }

// Resets one value after another, so a concurrent reader can meet defaults beside values not yet
// reset.
void HTTPSettings::reset()
{
    g_quietWait.reset();
    g_connectTimeout.reset();
    g_exchangeTimeout.reset();
    g_maxAnswer.reset();
}
