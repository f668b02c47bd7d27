// The host's own IPv4 address, as switches are told it for their call-backs.
#ifndef FOUNDATION_LOCALHOST_H
#define FOUNDATION_LOCALHOST_H

#include <cstdint>

// The host's first IPv4 address (network byte order), or 0.
uint32_t getLocalHost();
// The same; *several (when not null) is set to 1 when the host's name has
// more than one IPv4 address, else 0.
uint32_t getLocalHost(int* several);

#endif
