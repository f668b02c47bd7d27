// Support for the code remapi_walkgen generates: the procedure table entry and
// the token writers used by the generated print_<T> functions.
//
// A printed record is a run of "name=value" tokens separated by single blanks.
// Numbers are written in decimal, texts in double quotes with C escapes,
// byte strings as hexadecimal pairs joined by ":".
#pragma once
#include <rpc/rpc.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvx {

struct ProcInfo {
    uint32_t num;
    const char* name;  // stub name, e.g. "rauthenticate_1"
    xdrproc_t xdrArg;
    size_t argSize;    // 0 for void
    xdrproc_t xdrRes;
    size_t resSize;
    void (*fillArg)(void* arg);  // zeroes and makes encodable
    void (*fillRes)(void* res);
    void (*printArg)(std::string& out, const std::string& name, const void* arg);
    void (*printRes)(std::string& out, const std::string& name, const void* res);
    bool (*setStatus)(void* res, int32_t status);  // false: the result has no status field
    enum clnt_stat (*call)(void* arg, void* res, CLIENT* clnt);  // the procedure's client stub
};

// Calls a client stub (argument pointer, result pointer, client) through
// untyped pointers.
template <class A, class R>
enum clnt_stat callStub(enum clnt_stat (*stub)(A*, R*, CLIENT*), void* arg, void* res, CLIENT* clnt) {
    return stub(static_cast<A*>(arg), static_cast<R*>(res), clnt);
}

// The procedures of the interface, in the order of the definition file.
const ProcInfo* procTable(size_t* count);

// Elements of a variable array printed at most (the count is always printed).
constexpr size_t kMaxItems = 64;

inline std::string idx(const std::string& name, size_t i) { return name + "[" + std::to_string(i) + "]"; }

inline void put_raw(std::string& out, const std::string& name, const std::string& value) {
    if (!out.empty()) out += ' ';
    out += name;
    out += '=';
    out += value;
}

inline void put_num(std::string& out, const std::string& name, long long v) { put_raw(out, name, std::to_string(v)); }

inline void put_real(std::string& out, const std::string& name, double v) { put_raw(out, name, std::to_string(v)); }

inline std::string quote(const char* s, size_t n) {
    static const char hex[] = "0123456789abcdef";
    std::string q = "\"";
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c == '\n') {
            q += "\\n";
        } else if (c < 32 || c > 126) {
            q += "\\x";
            q += hex[c >> 4];
            q += hex[c & 15];
        } else {
            q += static_cast<char>(c);
        }
    }
    q += '"';
    return q;
}

inline void put_text(std::string& out, const std::string& name, const char* s) {
    if (!s) {
        put_raw(out, name, "null");
        return;
    }
    size_t n = 0;
    while (s[n] && n < 4096) ++n;
    put_raw(out, name, quote(s, n));
}

inline std::string hexPairs(const unsigned char* p, size_t n) {
    static const char hex[] = "0123456789abcdef";
    std::string h;
    for (size_t i = 0; i < n; ++i) {
        if (i) h += ':';
        h += hex[p[i] >> 4];
        h += hex[p[i] & 15];
    }
    return h;
}

inline void put_bytes(std::string& out, const std::string& name, const unsigned char* p, size_t n) {
    if (!p) n = 0;
    if (n > 256) n = 256;
    put_raw(out, name, n ? hexPairs(p, n) : std::string("\"\""));
}

// A character vector: text up to the first zero byte when it reads as text,
// otherwise (and always for 8-byte unsigned vectors, the World Wide Names)
// hexadecimal pairs.
inline void put_chars(std::string& out, const std::string& name, const unsigned char* p, size_t n, bool isUnsigned) {
    if (!p) n = 0;
    if (isUnsigned && n == 8) {
        put_raw(out, name, hexPairs(p, n));
        return;
    }
    size_t len = 0;
    while (len < n && p[len]) ++len;
    bool text = true;
    for (size_t i = len; i < n && text; ++i) text = p[i] == 0;  // only zero padding after the text
    for (size_t i = 0; i < len && text; ++i) text = p[i] >= 32 && p[i] < 127;
    if (text) {
        if (len > 4096) len = 4096;
        put_raw(out, name, quote(reinterpret_cast<const char*>(p), len));
    } else {
        put_bytes(out, name, p, n);
    }
}

}  // namespace orvx
