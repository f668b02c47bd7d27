// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with plain linkage,
// and the buffer-size rules of its callers. All lengths are unsigned 32-bit.
#ifndef FOUNDATION_BASE64_H
#define FOUNDATION_BASE64_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Frame an encoding in the security manager's interface; no work, 0.
int Base64Init(void *context);
int Base64Final(void *context);

// Output room an encoding of n bytes needs: 8n/6 + 9 (saturating).
uint32_t Base64EncodeBufSize(uint32_t n);
// Output room a decoding of n characters needs: 6n/8 + 9.
uint32_t Base64DecodeBufSize(uint32_t n);

// Encodes inLen bytes into out: the characters, the "=" padding to a multiple
// of four, then a NUL. *outLen receives the number of characters written,
// padding included (the NUL not counted). The caller provides
// Base64EncodeBufSize(inLen) bytes of room.
// 0, or -10021 for a null pointer, a zero length or an input too long for a
// 32-bit output length (nothing written).
int Base64Encode(unsigned char const *in, char *out, uint32_t inLen, uint32_t *outLen);

// Decodes inLen characters into out: reading stops at the first "=",
// characters outside the alphabet are skipped, a lone last character gives one
// byte of its six bits followed by two zero bits. A NUL follows the data;
// *outLen receives the number of data bytes. The caller provides
// Base64DecodeBufSize(inLen) bytes of room.
// 0, or -10021 for a null pointer or a zero length (nothing written).
int Base64Decode(char const *in, unsigned char *out, uint32_t inLen, uint32_t *outLen);

#ifdef __cplusplus
}
#endif

#endif
