// The switches the asynchronous-response receiver accepts packets from: the
// addresses of the switches the library holds RPC connections to. Each
// connection registers its switch's address when it is made and removes it
// when it goes; an address stays allowed while any connection holds it.
// Connections from any other address are closed unread.
#ifndef RPC_ARPPEERLIST_H
#define RPC_ARPPEERLIST_H

#include <cstdint>

class ARPPeerList {
public:
    // address: dotted IPv4 text (or a host name, resolved to its IPv4
    // addresses). 0, or -10 when it names no IPv4 address.
    static int allow(char const *address);
    static int disallow(char const *address);
    // An IPv4 address in network byte order.
    static void allow(uint32_t address);
    static void disallow(uint32_t address);
    static bool isAllowed(uint32_t address);
    // Number of distinct allowed addresses.
    static int size();
    // Forgets every address.
    static void clear();
};

#endif
