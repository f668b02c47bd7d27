// Tunable values of the asynchronous-response receiver. Each has the
// production default; programs (and tests) may change them before the
// receiver starts, and the waits read them when they begin. Values are
// clamped to a sane range when set.
#ifndef RPC_ARPSETTINGS_H
#define RPC_ARPSETTINGS_H

class ARPSettings {
public:
    // How long callerWait waits when given no time-out (seconds, default 120).
    static int callerWaitSeconds();
    static void setCallerWaitSeconds(int seconds);
    // The wait a requester of the support dump uses (seconds, default 600).
    static int supportDumpWaitSeconds();
    static void setSupportDumpWaitSeconds(int seconds);
    // A message still incomplete after this long is abandoned (seconds, default 240).
    static int messageAbandonSeconds();
    static void setMessageAbandonSeconds(int seconds);
    // Bound on reading one packet from a connection, and on the silence of a
    // connection that has sent nothing yet (seconds, default 10).
    static int receiveTimeoutSeconds();
    static void setReceiveTimeoutSeconds(int seconds);
    // How often an idle worker wakes to look for abandoned messages (seconds, default 10).
    static int workerWaitSeconds();
    static void setWorkerWaitSeconds(int seconds);
    // Workers started with the listener (default 1) and the most it runs (default 25).
    static int initialWorkers();
    static void setInitialWorkers(int count);
    static int maxWorkers();
    static void setMaxWorkers(int count);
    // Places of accepted connections, waiting for their first bytes or for
    // a worker (default 64); the listener reads it when it is made. A
    // connection that sends nothing for receiveTimeoutSeconds is closed.
    static int queueSize();
    static void setQueueSize(int count);
    // Places one switch address may hold at once (default 16), and workers
    // that may read its connections at once (default 8).
    static int placesPerSwitch();
    static void setPlacesPerSwitch(int count);
    static int workersPerSwitch();
    static void setWorkersPerSwitch(int count);

    // Memory of the responses being received: one response's text grows to
    // at most messageMaxBytes (default 3,276,800; at most that); all
    // responses held by the receiver, assembled or waiting to be collected,
    // to at most receiverMaxBytes (default 32 MiB). A packet that would pass
    // either ends its transaction with nothing for the requester.
    static int messageMaxBytes();
    static void setMessageMaxBytes(int bytes);
    static int receiverMaxBytes();
    static void setReceiverMaxBytes(int bytes);

    // Port the receiver listens on (default 0: the system chooses one).
    static int listenPort();
    static void setListenPort(int port);

    // Every value back to its default.
    static void resetDefaults();
};

#endif
