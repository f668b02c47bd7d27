/*
 * Handles one control command that plays a switch sending an asynchronous response. arpCommand
 * looks up the switch under sim.mu, reads the options, and has arptest::response build all
 * packets. It then walks the wanted sequence numbers, altering a copy of each packet where an
 * option asks for it and passing it to arptest::send. The static object at the end registers the
 * command, so the control server reaches it through its command table.
 */
#include "ArpSender.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "SimExtensions.h"
#include "tests/support/arp_packets.h"

namespace fabricsim {

namespace {

constexpr size_t kMaxText = 3276800;

// Base 0 lets strtoll take "16", "0x10" or octal "020" for the same value. The whole string must
// be used up, and out keeps its old value on failure.
bool number(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Splits "<seq>:<value>": "2:0x10" gives a = 2 and b = 16. The bound of 100 on the sequence
// matches the packet limit in arpCommand. a may already be set when the second half is rejected.
bool pair(const std::string& s, long long& a, long long& b) {
    size_t colon = s.find(':');
    return colon != std::string::npos && number(s.substr(0, colon), 1, 100, a) &&
           number(s.substr(colon + 1), 0, 0xFFFFFFFFLL, b);
}

// Each two digits go through number() with "0x" in front, so "4a" becomes byte 74 and a non-hex
// digit fails the call. out may then hold the bytes decoded so far.
bool unhex(const std::string& h, std::string& out) {
    if (h.size() % 2 != 0 || h.size() / 2 > kMaxText) return false;
    out.clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        long long v = 0;
        if (!number("0x" + h.substr(i, 2), 0, 255, v)) return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

std::string err(const std::string& m) { return "err " + m; }

// Rewrites the size word of a built packet.
void setSize(arptest::Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Same layout as setSize, most significant byte first, at offsets 24 to 27: 0x01020304 is stored
// as 01 02 03 04. The packet must still have its first 28 bytes.
void setRetCode(arptest::Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[24 + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace

std::vector<std::string> arpCommand(const std::vector<std::string>& w, Sim& sim) {
    const char* usage =
        "usage: arp <switch> <port>|announced <tranxid> [host <h>] [cmd <c>] [chunk <n>] [compress] [xdr] "
        "[order <s,s,...>] [fail <seq>:<code>] [cut <seq>:<bytes>] [size <seq>:<value>] text <hex>";
    long long port = 0, id = 0, v = 0;
    bool announced = w.size() > 2 && w[2] == "announced";
    // Six words is the shortest valid command: arp, switch, port, id, "text" and its hex. With
    // "announced" the port is not parsed here but taken from the switch below.
    if (w.size() < 6 || (!announced && !number(w[2], 1, 65535, port)) || !number(w[3], 0, 0xFFFFFFFFLL, id))
        return {err(usage)};
    std::string host = "127.0.0.1", text, order;
    {
        // The lock covers the lookup only. Sending happens after it is released, so a slow
        // receiver does not hold up the rest of the simulator.
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(w[1]);
        if (!st) return {err("no switch at " + w[1])};
        if (announced) {
            if (st->arrReceiver.port == 0) return {err("no receiver announced to " + w[1])};
            // The top byte is the first part of the address: 0x7F010203 becomes 127.1.2.3.
            uint32_t a = st->arrReceiver.address;
            host = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                   std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
            port = st->arrReceiver.port;
        }
    }
    uint32_t cmd = 1584;
    size_t chunk = 4096;
    bool compress = false, xdr = false, haveText = false;
    std::map<long long, long long> fails, cuts, sizes;
    // An option with a missing or bad value matches no branch and ends in the final else. A later
    // "host" also replaces an announced address, while the announced port stays.
    for (size_t i = 4; i < w.size(); ++i) {
        const std::string& k = w[i];
        bool hasValue = i + 1 < w.size();
        long long a = 0, b = 0;
        if (k == "compress") {
            compress = true;
        } else if (k == "xdr") {
            xdr = true;
        } else if (k == "host" && hasValue) {
            host = w[++i];
        } else if (k == "cmd" && hasValue && number(w[i + 1], 0, 0xFFFFFFFFLL, v)) {
            cmd = static_cast<uint32_t>(v);
            ++i;
        } else if (k == "chunk" && hasValue && number(w[i + 1], 1, 32000, v)) {
            chunk = static_cast<size_t>(v);
            ++i;
        } else if (k == "order" && hasValue) {
            order = w[++i];
        } else if ((k == "fail" || k == "cut" || k == "size") && hasValue && pair(w[i + 1], a, b)) {
            (k == "fail" ? fails : k == "cut" ? cuts : sizes)[a] = b;
            ++i;
        } else if (k == "text" && hasValue && unhex(w[i + 1], text)) {
            haveText = true;
            ++i;
        } else {
            return {err("bad arp option '" + k + "'")};
        }
    }
    if (!haveText) return {err(usage)};

    std::vector<arptest::Bytes> packets =
        arptest::response(static_cast<uint32_t>(id), text, chunk, compress, xdr, cmd);
    if (packets.empty() || packets.size() > 100) return {err("the text makes no packets or more than 100")};
    std::vector<size_t> seqs;
    if (order.empty()) {
        for (size_t s = 1; s <= packets.size(); ++s) seqs.push_back(s);
    } else {
        size_t pos = 0;
        // The bound includes order.size() so that a trailing comma yields an empty last item,
        // which number() rejects. "2,1,2" sends packet 2 twice, and a sequence left out is not
        // sent.
        while (pos <= order.size()) {
            size_t comma = order.find(',', pos);
            std::string item = order.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            if (!number(item, 1, static_cast<long long>(packets.size()), v)) return {err("bad order item '" + item + "'")};
            seqs.push_back(static_cast<size_t>(v));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    int sent = 0;
    for (size_t s : seqs) {
        // Works on a copy, so a packet listed twice starts from the built bytes each time.
        arptest::Bytes b = packets[s - 1];
        auto f = fails.find(static_cast<long long>(s));
        if (f != fails.end()) setRetCode(b, static_cast<uint32_t>(f->second));
        auto z = sizes.find(static_cast<long long>(s));
        if (z != sizes.end()) setSize(b, static_cast<uint32_t>(z->second));
        auto c = cuts.find(static_cast<long long>(s));
        // Cutting comes last because the two setters write at fixed offsets and need the full
        // header. A cut at or beyond the packet's length changes nothing.
        if (c != cuts.end() && static_cast<size_t>(c->second) < b.size()) b.resize(static_cast<size_t>(c->second));
        // Only successful sends are counted, so the answer can be lower than the number of packets
        // asked for.
        if (arptest::send(host, static_cast<uint16_t>(port), b, w[1])) ++sent;
    }
    return {"ok " + std::to_string(sent)};
}

namespace {
CommandRegistration arpRegistration(
    "arp", [](Sim& sim, const std::vector<std::string>& words, int, const std::function<bool(std::string&)>&) {
        return arpCommand(words, sim);
    });
}  // namespace

}  // namespace fabricsim
