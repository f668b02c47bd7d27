/*
 * Answers questions about an attached device, found by its port id among the devices of the call's
 * fabric. The device's scenario words supply the reply bytes as hex text, which is decoded and
 * copied into a zeroed, fixed-size field of the answer, cut off where it is longer than the field.
 */
#include "SimAttached.h"

#include <cstring>
#include <string>
#include <vector>

#include "SimState.h"

namespace fabricsim {

namespace {

// The device of the call's fabric with that name-server port id.
const Device* deviceByPortId(CallCtx& ctx, uint32_t portId) {
    // The first match in switch and device order wins. The pointer leads into the switch's own
    // device list, so it must not outlive a change to that list.
    for (const auto& s : ctx.fabric().switches)
        for (const auto& d : s->devices) {
            // Domain 5 and port 3 give 0x050300. Only the low 24 bits are compared, so a top byte
            // in portId is ignored.
            uint32_t dflt = (static_cast<uint32_t>(s->domain & 0xff) << 16) | (static_cast<uint32_t>(d.port & 0xff) << 8);
            uint32_t id = static_cast<uint32_t>(propNumber(propText(d.props, "fcid"), dflt)) & 0xffffff;
            if (id == (portId & 0xffffff)) return &d;
        }
    return nullptr;
}

// Hex pairs as bytes; stops at the first pair that is not one.
std::vector<unsigned char> hexPairs(const std::string& text) {
    std::vector<unsigned char> out;
    // "0a1f" gives two bytes; in "0a1" the last digit has no partner and is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], '\0'};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        if (end != pair + 2) break;
        out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

// A disk's standard inquiry data: peripheral type 0, additional length 31,
// vendor, product and revision.
std::vector<unsigned char> defaultInquiry() {
    std::vector<unsigned char> out(36, 0);
    out[2] = 5;
    out[3] = 2;
    // Counts the bytes after this one: 5 + 31 = 36, the whole answer.
    out[4] = 31;
    std::memcpy(out.data() + 8, "FABSIM  DISK            0001", 28);
    return out;
}

}  // namespace

bool deviceInquiryByPortId(CallCtx& ctx, uint32_t portId, int32_t code, ms_result* result) {
    const Device* d = deviceByPortId(ctx, portId);
    if (d == nullptr) return false;
    std::string words = propText(d->props, "inquiry");
    if (words == "none") return false;
    // Without an inquiry word the default disk answers; "none" has already returned false above.
    std::vector<unsigned char> bytes = words.empty() ? defaultInquiry() : hexPairs(words);
    auto& u = result->resp.ms_resp_res_u;
    char* to = code == 0x609 ? u.device_api1 : u.device;
    size_t room = code == 0x609 ? sizeof u.device_api1 : sizeof u.device;
    std::memset(to, 0, room);
    std::memcpy(to, bytes.data(), std::min(room, bytes.size()));
    return true;
}

void loopMapByPortId(CallCtx& ctx, uint32_t portId, ms_gflport_msg& answer) {
    const Device* d = deviceByPortId(ctx, portId);
    // The answer is left untouched here, whereas a device without a loop-map word gets text2
    // zeroed.
    if (d == nullptr) return;
    std::vector<unsigned char> map = hexPairs(propText(d->props, "loop-map"));
    std::memset(answer.text2, 0, sizeof answer.text2);
    std::memcpy(answer.text2, map.data(), std::min(sizeof answer.text2, map.size()));
}

}  // namespace fabricsim
