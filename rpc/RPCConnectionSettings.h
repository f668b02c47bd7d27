// Settings of the RPC connections (retries, waits, time-outs) and the host
// services a connection calls (the host's address, the event receiver's
// address, the asynchronous-response receiver's port). The services belong to
// the switch-call library and the asynchronous-response receiver; they are
// reached through replaceable functions so that this layer does not depend on
// those subsystems, which install their own functions when they start.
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
    // All settings back to their defaults.
    static void resetDefaults();
};

class RPCHostServices {
public:
    // The host's first IPv4 address in network byte order, or 0.
    typedef uint32_t (*LocalHostFn)();
    // Fills the event receiver's address: 0, or -60501 while it is not ready.
    typedef int (*EventServerAddrFn)(API_socketAddrType*);
    // The asynchronous-response receiver's listening port: true with the port
    // while a receiver exists, false when there is none.
    typedef bool (*ArrReceiverFn)(uint16_t* port);

    // Installing null restores the default: the built-in host-name lookup, an
    // event receiver that is never ready, no asynchronous-response receiver.
    static void setLocalHost(LocalHostFn fn);
    static void setEventServerAddr(EventServerAddrFn fn);
    static void setArrReceiver(ArrReceiverFn fn);

    static uint32_t localHost();
    static int eventServerAddr(API_socketAddrType* out);
    static bool arrReceiver(uint16_t* port);

    // The built-in lookup: the first IPv4 address of the host's own name.
    static uint32_t defaultLocalHost();

    static constexpr int EVENT_SERVER_NOT_READY = -60501;
};

#endif
