// __wwn: the 8 raw bytes of a World Wide Name as the object model and the
// attribute container keep them.
#ifndef FOUNDATION_WWNBYTES_H
#define FOUNDATION_WWNBYTES_H

struct __wwn {
    unsigned char bytes[8];
};

#endif
