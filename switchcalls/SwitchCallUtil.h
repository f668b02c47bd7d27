// Small functions the switch calls and other subsystems share: WWN text
// form, transfer checksums, AL_PA positions and the host's IPv4 address.
#ifndef SWITCHCALLS_SWITCHCALLUTIL_H
#define SWITCHCALLS_SWITCHCALLUTIL_H

#include <cstdint>

#include "foundation/LocalHost.h"

// Parses "xx:xx:xx:xx:xx:xx:xx:xx": the characters the WWN took, or -1.
// With a null destination the text is only checked.
int wwnscanf(char const* text, unsigned char* wwn);
// Writes the 23-character text form; the destination holds 24 characters.
char* wwnfmt(unsigned char const* wwn, char* text);
int wwncmp(unsigned char const* a, unsigned char const* b);
uint32_t getChecksum(unsigned char const* bytes, int length);
uint16_t coffFlashSum(unsigned char const* bytes, int length);
int amIBigEndian();
// Entry 1 to 127 of the AL_PA in the table of valid AL_PAs; 0 when invalid.
int fcALPA2Index(unsigned int alpa);

#endif
