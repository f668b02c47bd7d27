// Helpers for the XDR tests of the switch RPC program: a builder for
// hand-made wire bytes, encoding and decoding through in-memory streams,
// and allocation helpers whose memory xdr_free can release.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "remapi.h"

namespace xdrtest {

using Bytes = std::vector<uint8_t>;

// Expected encodings, unit by unit (every XDR unit is 4 bytes, big-endian).
class Wire {
public:
    Wire& u(uint32_t v) {
        b_.push_back(uint8_t(v >> 24));
        b_.push_back(uint8_t(v >> 16));
        b_.push_back(uint8_t(v >> 8));
        b_.push_back(uint8_t(v));
        return *this;
    }
    Wire& zeros(size_t units) {
        b_.insert(b_.end(), units * 4, 0);
        return *this;
    }
    // A fixed character vector char[n]: n units, one per character, the
    // rest of the field zero.
    Wire& chars(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) u(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    // A fixed vector of bytes u_char[n] from raw values.
    Wire& bytesAsUnits(const Bytes& v) {
        for (uint8_t c : v) u(c);
        return *this;
    }
    // char<>: count, then one unit per character.
    Wire& charArray(const std::string& s) {
        u(uint32_t(s.size()));
        for (unsigned char c : s) u(c);
        return *this;
    }
    // string<> and opaque<>: length, the bytes packed, zero padding.
    Wire& str(const std::string& s) {
        u(uint32_t(s.size()));
        b_.insert(b_.end(), s.begin(), s.end());
        while (b_.size() % 4) b_.push_back(0);
        return *this;
    }
    Wire& raw(const Bytes& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    const Bytes& bytes() const { return b_; }
    operator Bytes() const { return b_; }

private:
    Bytes b_;
};

// Encodes rec with proc; returns false when the routine refuses.
template <typename T>
bool encode(xdrproc_t proc, T* rec, Bytes& out, size_t cap = 1 << 20) {
    std::vector<char> buf(cap);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(cap), XDR_ENCODE);
    bool ok = proc(&x, rec) != 0;
    out.assign(buf.begin(), buf.begin() + xdr_getpos(&x));
    xdr_destroy(&x);
    return ok;
}

// Decodes bytes into rec (which the caller has cleared).
template <typename T>
bool decode(xdrproc_t proc, const Bytes& in, T* rec) {
    XDR x;
    // xdrmem needs a non-null buffer even for no bytes
    static char empty[4];
    xdrmem_create(&x, in.empty() ? empty : (char*)in.data(), u_int(in.size()), XDR_DECODE);
    bool ok = proc(&x, rec) != 0;
    xdr_destroy(&x);
    return ok;
}

// A decoded record released with its routine when it leaves scope.
template <typename T>
struct Decoded {
    explicit Decoded(xdrproc_t p) : proc(p) { std::memset(&rec, 0, sizeof rec); }
    ~Decoded() { xdr_free(proc, (char*)&rec); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    bool from(const Bytes& b) { return decode(proc, b, &rec); }
    xdrproc_t proc;
    T rec;
};

// Memory that xdr_free may release (the RPC library frees with free()).
template <typename T>
T* alloc(size_t n) {
    return static_cast<T*>(calloc(n ? n : 1, sizeof(T)));
}
inline char* text(const std::string& s) { return strdup(s.c_str()); }
inline char* bytes(const std::string& s) {
    char* p = static_cast<char*>(malloc(s.size() ? s.size() : 1));
    memcpy(p, s.data(), s.size());
    return p;
}
inline void setWwn(unsigned char* dst, uint8_t first) {
    for (int i = 0; i < 8; ++i) dst[i] = uint8_t(first + i);
}
inline void setWwn(char* dst, uint8_t first) {
    setWwn(reinterpret_cast<unsigned char*>(dst), first);
}
inline Bytes wwnBytes(uint8_t first) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(first + i));
    return b;
}

}  // namespace xdrtest
