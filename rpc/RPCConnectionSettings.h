// Settings of the RPC connections (retries, waits, time-outs) and the host
// services a connection calls (the host's address, the event receiver's
// address, the asynchronous-response receiver's port).
#ifndef RPC_RPCCONNECTIONSETTINGS_H
#define RPC_RPCCONNECTIONSETTINGS_H

#include <cstdint>

// Address and port of the host's event receiver, as the switch-call library
// gives them: the IPv4 address as a number whose most significant byte is the
// first number of the dotted address, and the TCP port.
struct API_socketAddrType {
    uint32_t addr;
    uint16_t port;
};

class RPCConnectionSettings {
public:
    // Retries after the first try of a retried call (default 3).
    static unsigned int retryCount();
    static void setRetryCount(unsigned int count);
    // Seconds between retries (default 10).
    static unsigned int retryWait();
    static void setRetryWait(unsigned int seconds);
    // Time-out of one call, in milliseconds (default 25000).
    static unsigned int callTimeoutMs();
    static void setCallTimeoutMs(unsigned int ms);
    // Time-out of a security-server request, in milliseconds (default 60000).
    static unsigned int securityServerTimeoutMs();
    static void setSecurityServerTimeoutMs(unsigned int ms);
    // Attempts to get the event receiver's address (default 7) and the pause
    // after each failed attempt, in milliseconds (default 1000).
    static unsigned int eventServerAttempts();
    static void setEventServerAttempts(unsigned int attempts);
    static unsigned int eventServerWaitMs();
    static void setEventServerWaitMs(unsigned int ms);
    // The budget an exported call has for each switch it talks to, in
    // milliseconds: as long as one request whose every try timed out takes,
    // with the waits between its retries: (retries + 1) x call time-out +
    // retries x retry wait (130000 with the defaults). Tries that go
    // unanswered, reconnections and their logins, the waits between retries
    // and the waits for a connection another caller holds all spend it
    // (rpc/CallDeadline.h).
    static long long callBudgetMs();
    // Longest wait for a connection that another caller holds, in
    // milliseconds. 0 (the default): no bound of its own; what is left of
    // the caller's budget for the switch bounds every wait.
    static unsigned int connectionWaitMs();
    static void setConnectionWaitMs(unsigned int ms);
    // All settings back to their defaults.
    static void resetDefaults();
};

// What a connection asks of the host side: the host's address (the switch-call
// library's lookup), the asynchronous-response receiver's port (its manager),
// and the event receiver's address, which the switch-call library's event
// server provides through a function it installs when it starts.
class RPCHostServices {
public:
    // Fills the event receiver's address: 0, or -60501 while it is not ready.
    typedef int (*EventServerAddrFn)(API_socketAddrType*);

    // Installing null restores the default: an event receiver that is never ready.
    static void setEventServerAddr(EventServerAddrFn fn);

    // The host's first IPv4 address in network byte order, or 0.
    static uint32_t localHost();
    static int eventServerAddr(API_socketAddrType* out);
    // True with the port while an asynchronous-response receiver listens.
    static bool arrReceiver(uint16_t* port);

    static constexpr int EVENT_SERVER_NOT_READY = -60501;
};

#endif
