// The process-wide manager of the asynchronous-response receiver: made and
// started at library start, stopped at shut-down.
//
// RPC connections use two things here:
//   - listenPort(): the port to announce with the ARR-enable procedure; 0
//     when no receiver runs or its socket could not be set up; then nothing
//     is announced;
//   - allowPeer(address) when a connection to a switch is made and
//     disallowPeer(address) when it goes: the receiver serves only those
//     switches (counted: an address stays allowed while any connection holds it).
#ifndef RPC_ARPMNGR_H
#define RPC_ARPMNGR_H

#include <cstdint>

#include "rpc/ARPListener.h"

class ARPMngr {
public:
    // Makes and starts the manager (nothing when one runs). 0, or the code of
    // the listener's failed set-up step (-6, -4, -5, -3): the manager then
    // runs without a port.
    static int initARPMngr();
    // The manager, or none before initARPMngr and after closeARPMngr.
    static ARPMngr *instance();
    // Stops the listener (waiting requesters return with nothing) and
    // destroys the manager; nothing without one.
    static void closeARPMngr();

    ARPListener *getListener() const { return listener; }

    // The port to announce to switches, or 0 when there is none to announce.
    static uint16_t listenPort();
    // Waits for a response through the running manager (ARPListener::callerWait);
    // -1 without one. Safe against a shut-down running meanwhile.
    static int callerWait(uint32_t tranxid, char **data, uint32_t *size, char const *path, int timeoutSeconds);
    // Before sending a request whose answer comes asynchronously: packets of
    // transactions nobody announced or waits for are dropped. 0; -16 when no
    // slot is free; -1 without a running manager.
    static int expectResponse(uint32_t tranxid);

    // The switches the receiver accepts packets from (ARPPeerList): dotted
    // IPv4 text; 0, or -10 when the text names no IPv4 address.
    static int allowPeer(char const *address);
    static int disallowPeer(char const *address);
    static bool isPeerAllowed(char const *address);

    ~ARPMngr();

private:
    ARPMngr();
    ARPMngr(ARPMngr const &) = delete;
    ARPMngr &operator=(ARPMngr const &) = delete;

    ARPListener *listener;
    static ARPMngr *m_pARPMngr;
};

#endif
