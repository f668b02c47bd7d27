// Configuration and firmware transfers of the simulated switches (management-
// server codes 0x728 to 0x734): downloads arrive chunk by chunk (offsets in
// order, each chunk's byte sum as its checksum) and count once ended whole;
// uploads hand out the switch's configuration text (kind 0) or its key lists
// (kind 4) chunk by chunk. A configuration download (kind 2, or 3 after which
// the switch reboots) applies its "key:value" lines to the configuration text:
// a line replaces the line of the same key, or is appended. A firmware image
// (kind 1) is kept as its length and byte sum only.
//
// Scenario words (switch), the knobs of the tests:
//   refuse-chunks=<n>    the first n chunk requests of a download are answered
//                        with result code refuse-code=<c> (default 6)
//   refuse-after=<k>     every chunk request after k accepted chunks is refused
//   config-text=<text>   the text an upload hands out ("\n" for line breaks);
//                        default: a few lines naming the switch
//   config-size=<n>      instead: n bytes of a repeating pattern
//   config-keys=<text>   the key lists an upload of kind 4 hands out ("\n" for
//                        line breaks): "[online]" and "[non-supported]"
//                        sections of key fragments; default "[online]\n
//                        switch.\n[non-supported]\nlicense.\n"
//   upload-nul=1         every 10th byte of the upload is a NUL byte
//   upload-empty=<n>     the first n data replies of an upload carry no bytes
//                        ("always": every one)
//   verify=ok|pending|failed   the firmware verification word (0x734)
//   self-result=<n>      the result code of the self download (0x732)
// Other upload kinds are refused (result 2). The switch's last completed
// download (kind and bytes; of an image its length and byte sum) is shown by
// the control command "transfers <address>". Journal notes: "chunk=<bytes>"
// of a download chunk, "download=<bytes>" of a completed one ("reboot=1" after
// kind 3), "self-lengths=<a>,<b>,<c>,<d>" (the counted texts of 0x732). The
// host password of 0x732 is journaled as its length only
// ("arg.dl_self_start.text4.len=<n>").
#include <cstring>
#include <string>

#include "remapi.h"
#include "remapi_walk.h"
#include "SimState.h"

namespace fabricsim {

namespace {

struct TransferState {
    int nextHandle = 1;
    // the running download
    int dlHandle = 0, dlKind = 0, dlTotal = 0, dlChunks = 0, dlAccepted = 0;
    std::string dlBytes;
    // the last completed one (an image: its length and byte sum only)
    int doneKind = -1;
    std::string doneBytes;
    size_t doneLength = 0;
    uint64_t doneSum = 0;
    // the configuration text once a download changed it
    bool configChanged = false;
    std::string config;
    // the running upload
    int ulHandle = 0, ulReplies = 0;
    std::string ulBytes;
};
PerSwitch<TransferState> g_transfers;

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The configuration text as the scenario gives it.
std::string scenarioConfiguration(Switch& sw) {
    std::string text;
    long long size = propNumber(sw.prop("config-size"), -1);
    if (size >= 0) {
        for (long long i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    } else if (!sw.prop("config-text").empty()) {
        text = unescape(sw.prop("config-text"));
    } else {
        text = "[Configuration]\nswitch.name:" + sw.name + "\nswitch.domain:" + std::to_string(sw.domain) + "\n";
    }
    return text;
}

// The text an upload of that kind hands out; false for a kind the switch
// does not have.
bool uploadText(Switch& sw, TransferState& st, int kind, std::string& text) {
    if (kind == 4) {
        std::string keys = sw.prop("config-keys");
        text = keys.empty() ? "[online]\nswitch.\n[non-supported]\nlicense.\n" : unescape(keys);
        return true;
    }
    if (kind != 0) return false;
    text = st.configChanged ? st.config : scenarioConfiguration(sw);
    if (sw.prop("upload-nul") == "1")
        for (size_t i = 9; i < text.size(); i += 10) text[i] = '\0';
    return true;
}

// The key of a configuration line: the text before its first ":"; empty for
// a section header or a line without one.
std::string keyOf(const std::string& line) {
    if (line.empty() || line[0] == '[') return "";
    size_t colon = line.find(':');
    return colon == std::string::npos ? "" : line.substr(0, colon);
}

// Applies the "key:value" lines of a downloaded configuration.
void applyConfiguration(Switch& sw, TransferState& st, const std::string& downloaded) {
    if (!st.configChanged) st.config = scenarioConfiguration(sw);
    st.configChanged = true;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= st.config.size()) {
        size_t nl = st.config.find('\n', at);
        if (nl == std::string::npos) {
            if (at < st.config.size()) lines.push_back(st.config.substr(at));
            break;
        }
        lines.push_back(st.config.substr(at, nl - at));
        at = nl + 1;
    }
    at = 0;
    while (at < downloaded.size()) {
        size_t nl = downloaded.find('\n', at);
        std::string line = downloaded.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? downloaded.size() : nl + 1;
        std::string key = keyOf(line);
        if (key.empty()) continue;
        bool replaced = false;
        for (auto& l : lines)
            if (keyOf(l) == key) {
                l = line;
                replaced = true;
                break;
            }
        if (!replaced) lines.push_back(line);
    }
    st.config.clear();
    for (const auto& l : lines) st.config += l + "\n";
}

uint32_t byteSum(const char* p, u_int n) {
    uint32_t sum = 0;
    for (u_int i = 0; i < n; ++i) sum += static_cast<unsigned char>(p[i]);
    return sum;
}

void transfer(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    const auto& q = a->ms_req_arg_u;
    // Every transfer request begins with the WWN of the switch it addresses.
    auto target = fabricSwitch(ctx, q.dl_start.wwn);
    if (!target) return refuse(ctx, res, -21, "no such switch");
    Switch& sw = *target;
    TransferState& st = g_transfers.of(ctx, sw);
    auto knob = [&](const char* key, long long dflt) { return propNumber(sw.prop(key), dflt); };
    switch (static_cast<int>(a->code)) {
    case 0x728:
        st.dlHandle = st.nextHandle++;
        st.dlKind = q.dl_start.v1;
        st.dlTotal = q.dl_start.v2;
        st.dlChunks = 0;
        st.dlAccepted = 0;
        st.dlBytes.clear();
        u.dl_rsp.v2 = st.dlHandle;
        break;
    case 0x729: {
        const ms_download_arg& b = q.dl_block;
        ctx.notes = "chunk=" + std::to_string(b.data.data_len);
        if (b.v1 != st.dlHandle || st.dlHandle == 0) {
            u.dl_rsp.v1 = 3;  // no such transfer
            break;
        }
        long long after = knob("refuse-after", -1);
        if (st.dlChunks++ < knob("refuse-chunks", 0) || (after >= 0 && st.dlAccepted >= after)) {
            u.dl_rsp.v1 = static_cast<int>(knob("refuse-code", 6));
            break;
        }
        if (static_cast<size_t>(b.v2) != st.dlBytes.size() ||
            static_cast<uint32_t>(b.v3) != byteSum(b.data.data_val, b.data.data_len)) {
            u.dl_rsp.v1 = 4;  // out of order or damaged
            break;
        }
        st.dlBytes.append(b.data.data_val, b.data.data_len);
        ++st.dlAccepted;
        break;
    }
    case 0x72a:
        st.dlHandle = 0;
        st.dlBytes.clear();
        break;
    case 0x72b:
        if (q.dl_end.value != st.dlHandle || st.dlBytes.size() != static_cast<size_t>(st.dlTotal)) {
            u.dl_rsp.v1 = 5;  // incomplete
            break;
        }
        st.doneKind = st.dlKind;
        st.doneLength = st.dlBytes.size();
        st.doneSum = 0;
        if (st.dlKind == 1) {  // an image: its length and byte sum
            for (unsigned char c : st.dlBytes) st.doneSum += c;
            st.doneBytes.clear();
        } else {
            st.doneBytes = st.dlBytes;
        }
        if (st.dlKind == 2 || st.dlKind == 3) applyConfiguration(sw, st, st.dlBytes);
        st.dlBytes.clear();
        st.dlHandle = 0;
        ctx.notes = "download=" + std::to_string(st.doneLength);
        if (st.doneKind == 3) ctx.notes += " reboot=1";
        break;
    case 0x72c:
        if (!uploadText(sw, st, q.ul_start.value, st.ulBytes)) {
            u.ul_start_rsp.v1 = 2;  // no such kind
            break;
        }
        st.ulHandle = st.nextHandle++;
        st.ulReplies = 0;
        u.ul_start_rsp.v2 = st.ulHandle;
        u.ul_start_rsp.v3 = static_cast<int>(st.ulBytes.size());
        break;
    case 0x72d: {
        const ms_upload_arg& b = q.ul_block;
        if (b.v1 != st.ulHandle || st.ulHandle == 0) {
            u.ul_rsp.v1 = 3;
            break;
        }
        std::string empty = sw.prop("upload-empty");
        bool none = empty == "always" || st.ulReplies++ < propNumber(empty, 0);
        size_t offset = static_cast<size_t>(b.v2 < 0 ? 0 : b.v2);
        size_t n = none || offset >= st.ulBytes.size() ? 0 : std::min(st.ulBytes.size() - offset,
                                                                      static_cast<size_t>(b.v3 < 0 ? 0 : b.v3));
        u.ul_rsp.v2 = b.v2;
        u.ul_rsp.v3 = static_cast<int>(n);
        u.ul_rsp.data.data_len = static_cast<u_int>(n);
        u.ul_rsp.data.data_val = keepArray<char>(ctx, n);
        std::memcpy(u.ul_rsp.data.data_val, st.ulBytes.data() + offset, n);
        break;
    }
    case 0x72e: case 0x72f:
        st.ulHandle = 0;
        break;
    case 0x732: {
        const ms_download_self_start_cmd& t = q.dl_self_start;
        ctx.notes = "self-lengths=" + std::to_string(t.text1.text1_len) + "," + std::to_string(t.text2.text2_len) +
                    "," + std::to_string(t.text3.text3_len) + "," + std::to_string(t.text4.text4_len);
        u.dl_self_rsp.v1 = static_cast<int>(knob("self-result", 0));
        break;
    }
    case 0x734: {
        std::string v = sw.prop("verify", "ok");
        u.uvalue = v == "pending" ? 0xFFFE0000u : v == "failed" ? 0xFFFF0000u : 0u;
        break;
    }
    }
}

MgmtCommandRegistration transferCodes({0x728, 0x729, 0x72a, 0x72b, 0x72c, 0x72d, 0x72e, 0x72f, 0x732, 0x734}, transfer);

// transfers <address>: the last completed download as two payload lines,
// "<kind> <length>" and its bytes as hexadecimal pairs, or for an image
// "sum <byte sum>" ("ok none" without one).
ControlReply transfersCommand(Sim& sim, const std::vector<std::string>& w, int,
                              const std::function<bool(std::string&)>&) {
    if (w.size() != 2) return {"err usage: transfers <address>"};
    std::lock_guard<std::mutex> g(sim.mu);
    auto st = sim.findLocked(w[1]);
    if (!st) return {"err no switch at " + w[1]};
    CallCtx ctx(sim, st);
    TransferState& t = g_transfers.of(ctx);
    if (t.doneKind < 0) return {"ok none"};
    std::string head = std::to_string(t.doneKind) + " " + std::to_string(t.doneLength);
    if (t.doneKind == 1) return {"ok", head, "sum " + std::to_string(t.doneSum)};
    static const char hex[] = "0123456789abcdef";
    std::string bytes;
    for (unsigned char c : t.doneBytes) {
        bytes += hex[c >> 4];
        bytes += hex[c & 15];
    }
    return {"ok", head, bytes};
}

CommandRegistration transfersCmd("transfers", &transfersCommand);

// The self download's host password stays out of the journal: only its
// length is kept.
ArgJournalFilterRegistration hidePassword(40, [](const void* arg, std::string& text) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    if (static_cast<int>(a->code) != 0x732) return;
    const ms_download_self_start_cmd& t = a->ms_req_arg_u.dl_self_start;
    std::string whole;
    orvx::print_ms_download_self_start_cmd(whole, "arg.dl_self_start", &t);
    ms_download_self_start_cmd without = t;
    without.text4.text4_len = 0;
    without.text4.text4_val = nullptr;
    std::string masked;
    orvx::print_ms_download_self_start_cmd(masked, "arg.dl_self_start", &without);
    std::string field = " arg.dl_self_start.text4=";
    size_t f = masked.find(field);
    if (f == std::string::npos) return;
    size_t end = masked.find(' ', f + 1);
    masked.replace(f, (end == std::string::npos ? masked.size() : end) - f,
                   field.substr(0, field.size() - 1) + ".len=" + std::to_string(t.text4.text4_len));
    size_t at = text.find(whole);
    if (at != std::string::npos) text.replace(at, whole.size(), masked);
});

}  // namespace

}  // namespace fabricsim
