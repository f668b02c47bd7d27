// The zoning procedures that only the later firmware levels use, over the
// fabric's zone database (Zoning.cpp keeps it), and a damaged name-server
// answer for their member typing.
//
//   36  the zone database's size: the used size is the length of the
//       procedure 37 stream (or "set zonedb-used <n>"), the maximum
//       "set zonedb-max <n>" (default
//       1048576); "set zonedb-state <n>" puts n into the top byte of the used
//       word (255: the switch did not get its zoning semaphore, 102:
//       interoperability mode).
//   37  the zone database as a typed byte stream: one entry per object (zone
//       sets, zones, aliases, QL zones, FA zones, then the fabric's "rawzone"
//       entries of kinds 8 and 9), each its type byte, the name, NUL, the
//       members joined by ";", NUL; then the end byte 5. Zones of kind 7 are
//       left out (7 is an end byte). "set zonedb-end 7" ends it with 7,
//       "set zonedb-end none" sends no end byte, "set zonedb-filler
//       <byte>[,<byte>...]" puts those bytes between every two entries,
//       "set zonedb-empty 1" answers a stream of length 0.
//   38  checksums: FNV-1a of the stream (0, the defined database) or of the
//       active text (1); "set zonedb-checksum-defined <n>" and
//       "set zonedb-checksum-active <n>" answer n instead (decimal or 0x...,
//       all 32 bits). With no configuration effective the active one answers
//       status -10101. Any other database number: -10103.
//   60  "set ns-all-claim <n>": the all-entries answer (command 0x300) says
//       it holds n entries but sends only those the fabric has, so that the
//       reply ends before its count is reached.
#include <cstdlib>
#include <string>

#include "Procedures.h"
#include "SimExtensions.h"
#include "remapi.h"

namespace fabricsim {

namespace {

constexpr int32_t kNoCurrentConfig = -10101;
constexpr int32_t kBadArgument = -10103;

uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string joinMembers(const std::vector<std::string>& m) {
    std::string s;
    for (size_t i = 0; i < m.size(); ++i) s += (i ? ";" : "") + m[i];
    return s;
}

// The bytes of the "zonedb-filler" setting.
std::string fillerOf(CallCtx& ctx) {
    std::string filler;
    const std::string& text = ctx.sw().prop("zonedb-filler");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        filler += static_cast<char>(std::strtoul(text.substr(start, end - start).c_str(), nullptr, 0) & 0xff);
        start = end + 1;
    }
    return filler;
}

// The stream procedure 37 sends for the call's switch.
std::string zoneDbStream(CallCtx& ctx) {
    if (ctx.sw().prop("zonedb-empty") == "1") return std::string();
    ZoneDb& db = zoneDbOf(ctx);  // the pending copy for the transaction's owner
    std::string filler = fillerOf(ctx);
    std::string out;
    bool first = true;
    auto entry = [&](int kind, const ZoneObject& o) {
        if (!first) out += filler;
        first = false;
        out += static_cast<char>(kind);
        out += o.name;
        out += '\0';
        out += joinMembers(o.members);
        out += '\0';
    };
    const std::pair<int, std::vector<ZoneObject>*> kinds[] = {
        {ZO_TYPE_CFG, &db.cfgs}, {ZO_TYPE_ZONE, &db.zones}, {ZO_TYPE_ALIAS, &db.aliases},
        {ZO_TYPE_QLOOP, &db.qloops}, {ZO_TYPE_FA, &db.fazones}};
    for (const auto& k : kinds)
        for (const auto& o : *k.second) entry(k.first, o);
    for (const auto& raw : db.rawEntries) entry(raw.first, raw.second);
    std::string end = ctx.sw().prop("zonedb-end", "5");
    if (end != "none") out += static_cast<char>(std::atoi(end.c_str()));
    return out;
}

void zoneDbSize(CallCtx& ctx, const void*, void* res) {
    auto* r = static_cast<cfg_size_result*>(res);
    uint32_t state = static_cast<uint32_t>(std::strtoul(ctx.sw().prop("zonedb-state", "0").c_str(), nullptr, 0));
    const std::string& usedSet = ctx.sw().prop("zonedb-used");
    uint32_t used = static_cast<uint32_t>(usedSet.empty() ? zoneDbStream(ctx).size()
                                                          : std::strtoul(usedSet.c_str(), nullptr, 0)) &
                    0xffffffu;
    r->used = static_cast<int>((state & 0xffu) << 24 | used);
    r->max = std::atoi(ctx.sw().prop("zonedb-max", "1048576").c_str());
}

void zoneDbDump(CallCtx& ctx, const void*, void* res) {
    auto* r = static_cast<zonedb_dump_ret*>(res);
    std::string stream = zoneDbStream(ctx);
    if (stream.empty()) return;
    char* bytes = ctx.text(stream);
    r->dump.dump_len = static_cast<u_int>(stream.size());
    r->dump.dump_val = bytes;
}

void zoneDbChecksum(CallCtx& ctx, const void* arg, void* res) {
    auto* r = static_cast<zonedb_checksum_ret*>(res);
    int which = *static_cast<const int*>(arg);
    if (which != 0 && which != 1) {
        r->status = kBadArgument;
        r->msg = ctx.text("no such zone database");
        return;
    }
    if (which == 1 && ctx.fabric().zonedb.effective.empty()) {
        r->status = kNoCurrentConfig;
        r->msg = ctx.text("no configuration in effect");
        return;
    }
    const std::string& set = ctx.sw().prop(which == 0 ? "zonedb-checksum-defined" : "zonedb-checksum-active");
    if (!set.empty()) {
        r->checksum = static_cast<u_int>(std::strtoul(set.c_str(), nullptr, 0));
        return;
    }
    r->checksum = fnv1a(which == 0 ? zoneDbStream(ctx) : activeZoneDbText(ctx));
}

ProcedureRegistration sizeReg(36, &zoneDbSize);
ProcedureRegistration dumpReg(37, &zoneDbDump);
ProcedureRegistration checksumReg(38, &zoneDbChecksum);

// ---- the all-entries answer that claims more than it sends ---------------------

// The count the encoder below writes; set by the handler on the thread that
// then sends the reply.
thread_local u_int t_claimedEntries = 0;

// ns_result as xdr_ns_result writes it, but with the all-entries count word
// replaced by the claimed one.
bool_t encodeClaimingMore(XDR* x, ns_result* r) {
    if (!xdr_int(x, &r->status) || !xdr_string(x, &r->msg, ~0u) || !xdr_u_int(x, &r->reserved) ||
        !xdr_ns_cmd_code(x, &r->resp.cmd))
        return FALSE;
    auto& all = r->resp.ns_resp_res_u.all_entries;
    u_int claimed = t_claimedEntries;
    if (!xdr_u_int(x, &claimed)) return FALSE;
    for (u_int i = 0; i < all.all_entries_len; ++i)
        if (!xdr_snsSimpleEntryStruct(x, &all.all_entries_val[i])) return FALSE;
    return TRUE;
}

ProcedureFilterRegistration claimReg(60, [](CallCtx& ctx, const void* arg, void* res) {
    const auto* q = static_cast<const ns_req_arg*>(arg);
    const std::string& claim = ctx.sw().prop("ns-all-claim");
    if (q->cmd != NS_GET_ALL_ENTRIES || claim.empty()) return false;
    answerNameServer(ctx, arg, res);
    t_claimedEntries = static_cast<u_int>(std::strtoul(claim.c_str(), nullptr, 0));
    ctx.replyEncoder = reinterpret_cast<xdrproc_t>(&encodeClaimingMore);
    ctx.notes += " ns.claimed=" + std::to_string(t_claimedEntries);
    return true;
});

}  // namespace

}  // namespace fabricsim
