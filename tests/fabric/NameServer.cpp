// The name server of the simulated switches (procedure 60): one entry per
// device of the switch's fabric (the name server is fabric-wide).
//
// A device's entry comes from its scenario line and its key=value words:
//   fcid=0x010200   port identifier (default: domain, port index, 0)
//   type=<n>        FC-GS port type (default 1, N_Port)
//   fc4=<n>         FC-4 type in the FC-4 types bitmap (default 8, FCP)
//   sym=<text>      symbolic port name; nsym=<text> symbolic node name
//   ns-all=0        left out of the all-entries answer (0x300): only the
//                   queries by identifier, port name, node name (GID_NN ...)
//                   or type find it
// The fabric port name is the WWN of the switch port the device is attached
// to (zero when the switch has no such port). RSPN_ID and RSNN_NN store
// symbolic names. The all-entries answer (0x300) gives port name, node name
// and fabric port name as its three WWNs. A query that finds nothing answers
// status -1. "set ns-arm-<code> <other code>" on a switch: it answers that
// query with an empty answer of the other command.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Procedures.h"
#include "remapi.h"
#include "remapi_walk.h"

namespace fabricsim {

namespace {

struct NsEntry {
    Switch* sw;
    Device* dev;
    uint32_t portId;
};

uint32_t propNum(const Props& p, const char* key, uint32_t dflt) {
    auto it = p.find(key);
    if (it == p.end() || it->second.empty()) return dflt;
    return static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 0));
}

std::vector<NsEntry> entries(CallCtx& ctx) {
    std::vector<NsEntry> out;
    for (const auto& s : ctx.fabric().switches)
        for (auto& d : s->devices) {
            uint32_t dflt = (static_cast<uint32_t>(s->domain & 0xff) << 16) | (static_cast<uint32_t>(d.port & 0xff) << 8);
            out.push_back(NsEntry{s.get(), &d, propNum(d.props, "fcid", dflt) & 0xffffff});
        }
    return out;
}

void put3(unsigned char* out, uint32_t id) {
    out[0] = static_cast<unsigned char>(id >> 16);
    out[1] = static_cast<unsigned char>(id >> 8);
    out[2] = static_cast<unsigned char>(id);
}

uint32_t get3(const unsigned char* in) {
    return (static_cast<uint32_t>(in[0]) << 16) | (static_cast<uint32_t>(in[1]) << 8) | in[2];
}

Wwn fabricPort(const NsEntry& e) {
    for (const auto& p : e.sw->ports)
        if (p.index == e.dev->port) return p.wwn;
    return Wwn();
}

void symbolic(const Props& p, const char* key, unsigned char* len, char* text, size_t room) {
    auto it = p.find(key);
    if (it == p.end()) return;
    size_t n = std::min(it->second.size(), room);
    std::memcpy(text, it->second.data(), n);
    *len = static_cast<unsigned char>(n);
}

void fillEntry(const NsEntry& e, snsEntryStruct* out) {
    const Device& d = *e.dev;
    out->port_type = static_cast<unsigned char>(propNum(d.props, "type", 1));
    put3(out->port_id, e.portId);
    std::memcpy(out->port_name, d.portWwn.b, 8);
    std::memcpy(out->node_name, d.nodeWwn.b, 8);
    symbolic(d.props, "sym", &out->sym_port_name_len, out->sym_port_name, sizeof out->sym_port_name);
    symbolic(d.props, "nsym", &out->sym_node_name_len, out->sym_node_name, sizeof out->sym_node_name);
    out->cos = propNum(d.props, "cos", 8);  // class 3
    uint32_t fc4 = propNum(d.props, "fc4", 8) & 0xff;
    out->fc4_types[(fc4 / 32) * 4 + 3 - (fc4 % 32) / 8] = static_cast<unsigned char>(1u << (fc4 % 8));
    Wwn fp = fabricPort(e);
    std::memcpy(out->fabric_port_name, fp.b, 8);
}

bool hasFc4(const NsEntry& e, unsigned char fc4) { return (propNum(e.dev->props, "fc4", 8) & 0xff) == fc4; }

}  // namespace

void answerNameServer(CallCtx& ctx, const void* arg, void* res) {
    const auto* q = static_cast<const ns_req_arg*>(arg);
    auto* r = static_cast<ns_result*>(res);
    orvx::fill_ns_resp_res_as(&r->resp, q->cmd);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(q->cmd));
    const std::string& arm = ctx.sw().prop(std::string("ns-arm-") + hex);
    if (!arm.empty()) {
        orvx::fill_ns_resp_res_as(&r->resp, std::strtol(arm.c_str(), nullptr, 0));
        return;
    }
    auto all = entries(ctx);
    auto notFound = [&]() {
        r->status = -1;
        r->msg = ctx.text("no such name-server entry");
    };

    switch (q->cmd) {
        case NS_GET_ALL_ENTRIES: {
            all.erase(std::remove_if(all.begin(), all.end(),
                                     [](const NsEntry& e) {
                                         auto it = e.dev->props.find("ns-all");
                                         return it != e.dev->props.end() && it->second == "0";
                                     }),
                      all.end());
            if (all.empty()) break;
            auto* list = static_cast<snsSimpleEntryStruct*>(ctx.alloc(all.size() * sizeof(snsSimpleEntryStruct)));
            for (size_t i = 0; i < all.size(); ++i) {
                list[i].port_type = static_cast<unsigned char>(propNum(all[i].dev->props, "type", 1));
                put3(list[i].port_id, all[i].portId);
                std::memcpy(list[i].wwn1, all[i].dev->portWwn.b, 8);
                std::memcpy(list[i].wwn2, all[i].dev->nodeWwn.b, 8);
                std::memcpy(list[i].wwn3, fabricPort(all[i]).b, 8);
            }
            r->resp.ns_resp_res_u.all_entries.all_entries_len = static_cast<u_int>(all.size());
            r->resp.ns_resp_res_u.all_entries.all_entries_val = list;
            break;
        }
        case NS_GA_NXT: {
            // The entry with the next higher port identifier (wrapping round).
            uint32_t id = get3(q->port_id);
            const NsEntry* best = nullptr;
            const NsEntry* lowest = nullptr;
            for (const auto& e : all) {
                if (!lowest || e.portId < lowest->portId) lowest = &e;
                if (e.portId > id && (!best || e.portId < best->portId)) best = &e;
            }
            if (!best) best = lowest;
            if (!best) return notFound();
            fillEntry(*best, &r->resp.ns_resp_res_u.entry);
            break;
        }
        case NS_GPN_ID: case NS_GNN_ID: case NS_GCS_ID: case NS_GFT_ID: case NS_GSPN_ID: case NS_GPT_ID:
        case NS_GIPP_ID: case NS_GFPN_ID: case NS_GHA_ID: case NS_GET_ONE_ENTRY: {
            uint32_t id = get3(q->port_id);
            for (const auto& e : all)
                if (e.portId == id) return fillEntry(e, &r->resp.ns_resp_res_u.entry);
            return notFound();
        }
        case NS_GID_PN: case NS_GIPP_PN: {
            Wwn pn;
            std::memcpy(pn.b, q->port_name, 8);
            for (const auto& e : all)
                if (e.dev->portWwn == pn) return fillEntry(e, &r->resp.ns_resp_res_u.entry);
            return notFound();
        }
        case NS_GIP_NN: case NS_GIPA_NN: case NS_GSNN_NN: {
            Wwn nn;
            std::memcpy(nn.b, q->node_name, 8);
            for (const auto& e : all)
                if (e.dev->nodeWwn == nn) return fillEntry(e, &r->resp.ns_resp_res_u.entry);
            return notFound();
        }
        case NS_GID_NN: case NS_GID_FT: case NS_GID_PT: {
            std::vector<const NsEntry*> hits;
            Wwn nn;
            std::memcpy(nn.b, q->node_name, 8);
            for (const auto& e : all) {
                bool hit = q->cmd == NS_GID_NN   ? e.dev->nodeWwn == nn
                           : q->cmd == NS_GID_FT ? hasFc4(e, q->fc4_type)
                                                 : propNum(e.dev->props, "type", 1) == q->port_type;
                if (hit) hits.push_back(&e);
            }
            if (hits.empty()) return notFound();
            auto* list = static_cast<snsPortListStruct*>(ctx.alloc(hits.size() * sizeof(snsPortListStruct)));
            for (size_t i = 0; i < hits.size(); ++i) {
                put3(list[i].port_id, hits[i]->portId);
                if (i + 1 == hits.size()) list[i].control = 0x80;
            }
            r->resp.ns_resp_res_u.port_list.snsPortListStructList_len = static_cast<u_int>(hits.size());
            r->resp.ns_resp_res_u.port_list.snsPortListStructList_val = list;
            break;
        }
        case NS_GPN_FT: case NS_GNN_FT: {
            std::vector<const NsEntry*> hits;
            for (const auto& e : all)
                if (hasFc4(e, q->fc4_type)) hits.push_back(&e);
            if (hits.empty()) return notFound();
            auto* list = static_cast<snsWwnListStruct*>(ctx.alloc(hits.size() * sizeof(snsWwnListStruct)));
            for (size_t i = 0; i < hits.size(); ++i) {
                put3(list[i].port_id, hits[i]->portId);
                const Wwn& w = q->cmd == NS_GPN_FT ? hits[i]->dev->portWwn : hits[i]->dev->nodeWwn;
                std::memcpy(list[i].wwn, w.b, 8);
                if (i + 1 == hits.size()) list[i].control = 0x80;
            }
            r->resp.ns_resp_res_u.wwn_list.snsWwnListStructList_len = static_cast<u_int>(hits.size());
            r->resp.ns_resp_res_u.wwn_list.snsWwnListStructList_val = list;
            break;
        }
        case NS_RSPN_ID: {
            uint32_t id = q->sspn.port_id & 0xffffff;
            size_t n = static_cast<unsigned char>(q->sspn.name[0]);
            for (auto& e : all)
                if (e.portId == id) {
                    e.dev->props["sym"] = std::string(q->sspn.name + 1, std::min<size_t>(n, 255));
                    return;
                }
            return notFound();
        }
        case NS_RSNN_NN: {
            Wwn nn;
            std::memcpy(nn.b, q->ssnn.node_name, 8);
            size_t n = static_cast<unsigned char>(q->ssnn.name[0]);
            bool any = false;
            for (auto& e : all)
                if (e.dev->nodeWwn == nn) {
                    e.dev->props["nsym"] = std::string(q->ssnn.name + 1, std::min<size_t>(n, 255));
                    any = true;
                }
            if (!any) notFound();
            break;
        }
        default:
            break;  // GID_A, the IP queries and other codes: the default answer
    }
}

}  // namespace fabricsim
