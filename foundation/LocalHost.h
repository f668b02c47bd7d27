// The host's own IPv4 address, as switches are told it for their call-backs.
#ifndef FOUNDATION_LOCALHOST_H
#define FOUNDATION_LOCALHOST_H

#include <cstdint>

// The host's first IPv4 address (network byte order), or 0.
uint32_t getLocalHost();

#endif
