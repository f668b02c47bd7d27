/*
 * Converts bytes to Base64 text and back in single calls, keeping no state between them. The
 * encoder packs three bytes into a 24-bit word and cuts it into four 6-bit symbols; the decoder
 * shifts symbols into an accumulator and takes a byte out whenever eight bits are there. Neither
 * converter is told how much room out has, so callers must size it first with the two size
 * functions.
 */
#include "foundation/Base64.h"

namespace {

const int ERR_BAD_ARGUMENT = -10021;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decodeValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

uint32_t saturate(uint64_t v) {
    return v > 0xffffffffull ? 0xffffffffu : static_cast<uint32_t>(v);
}

}  // namespace

extern "C" {

int Base64Init(void *) {
    return 0;
}

int Base64Final(void *) {
    return 0;
}

uint32_t Base64EncodeBufSize(uint32_t n) {
    // The 64-bit product cannot overflow. For n = 1 this gives 1 + 9 = 10, while the encoder
    // writes four characters and the NUL.
    return saturate(static_cast<uint64_t>(n) * 8 / 6 + 9);
}

uint32_t Base64DecodeBufSize(uint32_t n) {
    return saturate(static_cast<uint64_t>(n) * 6 / 8 + 9);
}

int Base64Encode(unsigned char const *in, char *out, uint32_t inLen, uint32_t *outLen) {
    if (in == nullptr || out == nullptr || inLen == 0 || outLen == nullptr)
        return ERR_BAD_ARGUMENT;
    uint64_t total = (static_cast<uint64_t>(inLen) + 2) / 3 * 4;
    if (total >= 0xffffffffull)
        return ERR_BAD_ARGUMENT;

    uint32_t o = 0;
    uint32_t i = 0;
    // The check on total bounds inLen to about three quarters of the 32-bit range, so i + 3 cannot
    // wrap.
    for (; i + 3 <= inLen; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    uint32_t rest = inLen - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: the single byte 0x4D gives the values 19 and 16, hence
        // "TQ==".
        uint32_t v = uint32_t(in[i]) << 16;
        if (rest == 2)
            v |= uint32_t(in[i + 1]) << 8;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    out[o] = '\0';
    *outLen = o;
    return 0;
}

int Base64Decode(char const *in, unsigned char *out, uint32_t inLen, uint32_t *outLen) {
    if (in == nullptr || out == nullptr || inLen == 0 || outLen == nullptr)
        return ERR_BAD_ARGUMENT;
    uint32_t o = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    uint32_t symbols = 0;
    int lastValue = 0;
    for (uint32_t i = 0; i < inLen; ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '=')
            break;
        int v = decodeValue(c);
        if (v < 0)
            continue;
        lastValue = v;
        ++symbols;
        // At most six bits are left over between rounds. For "TQ" the second round holds 19 * 64 +
        // 16 = 1232 with 12 bits, and 1232 >> 4 gives back 0x4D.
        bits = ((bits << 6) | static_cast<uint32_t>(v)) & 0xffffff;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out[o++] = static_cast<unsigned char>((bits >> bitCount) & 0xff);
        }
    }
    // A lone character after a multiple of four gives one byte of its six bits.
    if (symbols % 4 == 1)
        out[o++] = static_cast<unsigned char>((lastValue << 2) & 0xff);
    out[o] = '\0';
    *outLen = o;
    return 0;
}

}  // extern "C"
