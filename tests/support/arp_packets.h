// Builds and sends packets of the asynchronous-response format, as a switch
// does: used by the receiver's tests and by the simulated fabric's sender.
// Header-only so the simulator can use it without the test helpers library.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <rpc/rpc.h>

#include "remapi.h"
#include "rpc/ARPCompression.h"

namespace arptest {

using Bytes = std::vector<unsigned char>;

struct Header {
    uint32_t cmd = 1584;
    uint32_t tranxid = 0;
    uint32_t seqid = 1;
    int64_t size = -1;   // -1: the payload's length
    uint32_t offset = 0;
    uint32_t flag = 0;
    uint32_t retCode = 0;
    uint32_t checkSum = 0;
};

inline void putWord(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 24));
    b.push_back(static_cast<unsigned char>(v >> 16));
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

inline Bytes packet(Header const &h, Bytes const &payload)
{
    Bytes b;
    putWord(b, h.cmd);
    putWord(b, h.tranxid);
    putWord(b, h.seqid);
    putWord(b, h.size < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(h.size));
    putWord(b, h.offset);
    putWord(b, h.flag);
    putWord(b, h.retCode);
    putWord(b, h.checkSum);
    for (int i = 0; i < 4; ++i)
        putWord(b, 0);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline Bytes bytesOf(std::string const &s) { return Bytes(s.begin(), s.end()); }

// Compresses text line by line; each line keeps its trailing '\n' (the
// decoder joins lines without separator). Lines must be at most 255 bytes.
inline Bytes compress(std::string const &text)
{
    Bytes out(text.size() * 2 + 1024);
    ARPCompressor c(out.data(), static_cast<int>(out.size()));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(pos, end - pos);
        std::vector<char> buf(line.begin(), line.end());
        buf.push_back('\0');
        if (c.compressLine(buf.data()) != 0)
            return Bytes();
        pos = end;
    }
    out.resize(static_cast<size_t>(c.getCompressorOlen()));
    return out;
}

// The XDR port-log record of the text: a count, then one 4-byte unit per character.
inline Bytes xdrPortLog(Bytes const &text)
{
    Bytes buf(8 + text.size() * 4);
    apiPortLogStr rec;
    rec.apiPortLogStr_len = static_cast<u_int>(text.size());
    rec.apiPortLogStr_val = reinterpret_cast<char *>(const_cast<unsigned char *>(text.data()));
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(buf.data()), static_cast<u_int>(buf.size()), XDR_ENCODE);
    bool ok = xdr_apiPortLogStr(&x, &rec);
    unsigned n = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return Bytes();
    buf.resize(n);
    return buf;
}

// Splits text into packets of at most `chunk` text bytes, numbered from 1,
// the last one flagged. compressed / xdr encode each packet's part.
inline std::vector<Bytes> response(uint32_t tranxid, std::string const &text, size_t chunk,
                                   bool compressed = false, bool xdr = false, uint32_t cmd = 1584)
{
    std::vector<Bytes> out;
    size_t pos = 0;
    uint32_t seq = 1;
    do {
        // Compressed parts end at line ends so each part decodes on its own.
        size_t end = std::min(text.size(), pos + chunk);
        if (compressed && end < text.size()) {
            size_t nl = text.rfind('\n', end - 1);
            if (nl != std::string::npos && nl >= pos)
                end = nl + 1;
        }
        std::string part = text.substr(pos, end - pos);
        Bytes body = compressed ? compress(part) : bytesOf(part);
        if (xdr)
            body = xdrPortLog(body);
        Header h;
        h.cmd = cmd;
        h.tranxid = tranxid;
        h.seqid = seq++;
        h.offset = static_cast<uint32_t>(pos);
        h.flag = (end >= text.size() ? 0x1u : 0u) | (compressed ? 0x2u : 0u) | (xdr ? 0x4u : 0u);
        out.push_back(packet(h, body));
        pos = end;
    } while (pos < text.size());
    return out;
}

// Sends bytes over one TCP connection to host:port (from the local address
// `from` when given), then closes it. True when everything was written.
inline bool send(std::string const &host, uint16_t port, Bytes const &bytes, std::string const &from = "")
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (!from.empty()) {
        struct sockaddr_in src = {};
        src.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &src.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<struct sockaddr *>(&src), sizeof src) != 0) {
            ::close(fd);
            return false;
        }
    }
    struct sockaddr_in dst = {};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &dst.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<struct sockaddr *>(&dst), sizeof dst) != 0) {
        ::close(fd);
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (k <= 0)
            break;
        sent += static_cast<size_t>(k);
    }
    ::shutdown(fd, SHUT_WR);
    // Wait (bounded) for the receiver to close its end, so packets sent one
    // after another are read in that order.
    struct pollfd p = {fd, POLLIN, 0};
    char c;
    for (int i = 0; i < 50 && ::poll(&p, 1, 100) >= 0; ++i) {
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (::recv(fd, &c, 1, 0) <= 0)
                break;
        }
    }
    ::close(fd);
    return sent == bytes.size();
}

} // namespace arptest
