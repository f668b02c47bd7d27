// Asks a simulated switch to send an asynchronous response to the library's
// receiver through the simulator's control channel ("arp" command).
#pragma once

#include <cstdint>
#include <string>

#include "support/fabricsim_client.h"

namespace arptest {

inline std::string hex(std::string const &text)
{
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The switch at `from` sends `text` as the response of transaction `id` to
// 127.0.0.1:port. options: "chunk <n>", "compress", "xdr", "cmd <c>",
// "order 3,1,2", "fail <seq>:<code>", "cut <seq>:<bytes>", "size <seq>:<value>".
// Answers the simulator's reply ("ok <packets sent>" or "err ...").
inline std::string simSend(fsim::FabricSim &sim, std::string const &from, uint16_t port, uint32_t id,
                           std::string const &text, std::string const &options = "")
{
    std::string line = "arp " + from + " " + std::to_string(port) + " " + std::to_string(id);
    if (!options.empty())
        line += " " + options;
    line += " text " + hex(text);
    return sim.command(line);
}

} // namespace arptest
