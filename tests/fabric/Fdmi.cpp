// The FDMI database of a simulated switch (procedure 128) and its adapter
// firmware transfer (procedure 200).
//
// Scenario lines of a switch section:
//   hba <hba-wwn> <node-wwn>                    an adapter
//   hba-port <hba-wwn> <port-wwn>               a registered port of it
//   hba-attr <hba-wwn> <type> <value>           an adapter attribute
//   hba-port-attr <hba-wwn> <port-wwn> <type> <value>   a port attribute
//   hba-gen <n> [<first-wwn>]                   n adapters with consecutive
//                                               WWNs (default 21:00:00:00:00:00:00:01),
//                                               node WWN = the WWN with first byte 0x20
// A value is text (its bytes, no NUL), "u32:<n>" (4 bytes, big-endian) or
// "hex:<pairs>" (raw bytes). Attributes keep their order; a type may repeat.
//
// Procedure 128: next N adapters after a start WWN (ascending WWN, all
// zeros: from the first), one adapter (ports and attributes), all
// attributes of the next N, one port's attributes. An unknown adapter or
// port answers status -1. "set fdmi-repeat-page 1": every page starts at
// the first adapter, whatever the start WWN; "set fdmi-fail-later-pages 1":
// a page asked for after a start WWN other than zeros answers status -1.
//
// Procedure 200 (the transfer; requests are journaled with code, flags
// (arg.resource.word), block number (arg.resource.v2) and the note
// hba.length=<bytes of the block>):
//   set hba-desc-status <s>     status of the description request (default 0)
//   set hba-fail-block <n>      block n answers hba-block-status (default -1)
//   set hba-block-status <s>
//   set hba-load-status <s>     status of the load request (default 0)
//   set hba-new-version <text>  after an accepted load, the adapter's
//                               attribute 9 reads this text; unset: it stays
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Procedures.h"
#include "SimExtensions.h"
#include "remapi.h"
#include "remapi_walk.h"

namespace fabricsim {

namespace {

bool parseValue(const std::string& text, std::string& out) {
    if (text.compare(0, 4, "u32:") == 0) {
        long long n = 0;
        if (!parseInt(text.substr(4), 0, UINT32_MAX, n)) return false;
        uint32_t v = static_cast<uint32_t>(n);
        out = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return true;
    }
    if (text.compare(0, 4, "hex:") == 0) {
        std::string hex = text.substr(4);
        if (hex.size() % 2 != 0) return false;
        out.clear();
        for (size_t i = 0; i < hex.size(); i += 2) {
            long long b = 0;
            if (!parseInt("0x" + hex.substr(i, 2), 0, 255, b)) return false;
            out += static_cast<char>(b);
        }
        return true;
    }
    out = text;
    return true;
}

bool checkWwns(const std::vector<std::string>& w, size_t first, size_t count, std::string& error) {
    for (size_t i = first; i < first + count; ++i) {
        Wwn x;
        if (i >= w.size() || !Wwn::parse(w[i], x)) {
            error = "bad WWN in '" + w[0] + "'";
            return false;
        }
    }
    return true;
}

struct Attr {
    uint16_t type;
    std::string value;
};
struct HbaPort {
    Wwn wwn;
    std::vector<Attr> attrs;
};
struct Hba {
    Wwn wwn;
    Wwn node;
    std::vector<HbaPort> ports;
    std::vector<Attr> attrs;
};

bool wwnLess(const Wwn& a, const Wwn& b) { return std::memcmp(a.b, b.b, 8) < 0; }

Hba* findHba(std::vector<Hba>& all, const Wwn& w) {
    for (auto& h : all)
        if (h.wwn == w) return &h;
    return nullptr;
}

std::string versionKey(const Wwn& w) { return "hba-version:" + w.text(); }

// The switch's FDMI database from its scenario lines, in WWN order.
std::vector<Hba> database(Switch& sw) {
    std::vector<Hba> all;
    for (const auto& w : sw.extraLines) {
        const std::string& kw = w[0];
        Wwn a, b;
        if (kw == "hba") {
            Wwn::parse(w[1], a);
            Wwn::parse(w[2], b);
            if (!findHba(all, a)) all.push_back(Hba{a, b, {}, {}});
        } else if (kw == "hba-gen") {
            long long n = 0;
            parseInt(w[1], 0, 100000, n);
            Wwn first;
            if (w.size() < 3 || !Wwn::parse(w[2], first)) Wwn::parse("21:00:00:00:00:00:00:01", first);
            uint64_t base = 0;
            for (int i = 0; i < 8; ++i) base = (base << 8) | first.b[i];
            for (long long i = 0; i < n; ++i) {
                Hba h;
                uint64_t v = base + static_cast<uint64_t>(i);
                for (int k = 7; k >= 0; --k, v >>= 8) h.wwn.b[k] = static_cast<uint8_t>(v);
                h.node = h.wwn;
                h.node.b[0] = 0x20;
                all.push_back(h);
            }
        } else if (kw == "hba-port" || kw == "hba-attr" || kw == "hba-port-attr") {
            Wwn::parse(w[1], a);
            Hba* h = findHba(all, a);
            if (!h) continue;
            if (kw == "hba-port") {
                Wwn::parse(w[2], b);
                h->ports.push_back(HbaPort{b, {}});
            } else if (kw == "hba-attr") {
                long long t = 0;
                parseInt(w[2], 0, 65535, t);
                Attr at{static_cast<uint16_t>(t), {}};
                parseValue(w[3], at.value);
                h->attrs.push_back(at);
            } else {
                Wwn::parse(w[2], b);
                long long t = 0;
                parseInt(w[3], 0, 65535, t);
                Attr at{static_cast<uint16_t>(t), {}};
                parseValue(w[4], at.value);
                for (auto& p : h->ports)
                    if (p.wwn == b) p.attrs.push_back(at);
            }
        }
    }
    std::sort(all.begin(), all.end(), [](const Hba& x, const Hba& y) { return wwnLess(x.wwn, y.wwn); });
    // A firmware load may have given an adapter a new version.
    for (auto& h : all) {
        auto v = sw.props.find(versionKey(h.wwn));
        if (v == sw.props.end()) continue;
        bool replaced = false;
        for (auto& at : h.attrs)
            if (at.type == 9) {
                at.value = v->second;
                replaced = true;
            }
        if (!replaced) h.attrs.push_back(Attr{9, v->second});
    }
    return all;
}

void fillAttrs(CallCtx& ctx, const std::vector<Attr>& attrs, u_int* len, _fdmi_attr** val) {
    *len = static_cast<u_int>(attrs.size());
    if (attrs.empty()) return;
    auto* out = static_cast<_fdmi_attr*>(ctx.alloc(attrs.size() * sizeof(_fdmi_attr)));
    for (size_t i = 0; i < attrs.size(); ++i) {
        out[i].type = attrs[i].type;
        out[i].length = static_cast<u_short>(attrs[i].value.size() + 4);
        out[i].value.value_len = static_cast<u_int>(attrs[i].value.size());
        out[i].value.value_val = ctx.text(attrs[i].value);
    }
    *val = out;
}

void fillHba(CallCtx& ctx, const Hba& h, fdmi_ghat_result* out) {
    out->ports.ports_len = static_cast<u_int>(h.ports.size());
    if (!h.ports.empty()) {
        out->ports.ports_val = static_cast<pwwn_t*>(ctx.alloc(h.ports.size() * sizeof(pwwn_t)));
        for (size_t i = 0; i < h.ports.size(); ++i) std::memcpy(out->ports.ports_val[i], h.ports[i].wwn.b, 8);
    }
    fillAttrs(ctx, h.attrs, &out->attrs.attrs_len, &out->attrs.attrs_val);
}

// The adapters after the start WWN, at most count of them.
std::vector<const Hba*> page(CallCtx& ctx, const std::vector<Hba>& all, const unsigned char* start, u_int count) {
    Wwn s;
    std::memcpy(s.b, start, 8);
    bool repeat = ctx.sw().prop("fdmi-repeat-page") == "1";
    std::vector<const Hba*> out;
    for (const auto& h : all) {
        if (out.size() >= count) break;
        if (repeat || s.isZero() || wwnLess(s, h.wwn)) out.push_back(&h);
    }
    return out;
}

void answerFdmi(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const fdmi_request*>(arg);
    auto* r = static_cast<fdmi_result*>(res);
    std::vector<Hba> all = database(ctx.sw());
    orvx::fill_fdmi_resp_res_as(&r->resp, req->code);
    auto& u = r->resp.fdmi_resp_res_u;
    Wwn w;
    switch (req->code) {
    case FDMI_GET_NEXT_N_HBA: {
        Wwn start;
        std::memcpy(start.b, req->fdmi_request_u.next.start_after, 8);
        if (!start.isZero() && ctx.sw().prop("fdmi-fail-later-pages") == "1") {
            r->status = -1;
            break;
        }
        auto p = page(ctx, all, req->fdmi_request_u.next.start_after, req->fdmi_request_u.next.count);
        u.next.fdmi_getnextnhba_result_len = static_cast<u_int>(p.size());
        if (p.empty()) break;
        auto* e = static_cast<_fdmi_attr_minimum*>(ctx.alloc(p.size() * sizeof(_fdmi_attr_minimum)));
        for (size_t i = 0; i < p.size(); ++i) {
            std::memcpy(e[i].wwn1, p[i]->wwn.b, 8);
            std::memcpy(e[i].wwn2, p[i]->node.b, 8);
        }
        u.next.fdmi_getnextnhba_result_val = e;
        break;
    }
    case FDMI_GET_ALL_N_HBA: {
        auto p = page(ctx, all, req->fdmi_request_u.all.start_after, req->fdmi_request_u.all.count);
        u.all.fdmi_getallnhba_result_len = static_cast<u_int>(p.size());
        if (p.empty()) break;
        auto* e = static_cast<fdmi_ghat_result*>(ctx.alloc(p.size() * sizeof(fdmi_ghat_result)));
        for (size_t i = 0; i < p.size(); ++i) fillHba(ctx, *p[i], &e[i]);
        u.all.fdmi_getallnhba_result_val = e;
        break;
    }
    case FDMI_GET_ONE_HBA: {
        std::memcpy(w.b, req->fdmi_request_u.one, 8);
        Hba* h = findHba(all, w);
        if (!h) {
            r->status = -1;
            break;
        }
        fillHba(ctx, *h, &u.one);
        break;
    }
    case FDMI_GET_ONE_PORT: {
        std::memcpy(w.b, req->fdmi_request_u.port.hba, 8);
        Hba* h = findHba(all, w);
        Wwn pw;
        std::memcpy(pw.b, req->fdmi_request_u.port.port, 8);
        const HbaPort* port = nullptr;
        if (h)
            for (const auto& p : h->ports)
                if (p.wwn == pw) port = &p;
        if (!port) {
            r->status = -1;
            break;
        }
        fillAttrs(ctx, port->attrs, &u.port.fdmi_getoneport_result_len, &u.port.fdmi_getoneport_result_val);
        break;
    }
    default:
        r->status = -1;
        break;
    }
}

int32_t propStatus(Switch& sw, const char* key, int32_t dflt) {
    const std::string& v = sw.prop(key);
    if (v.empty()) return dflt;
    long long n = 0;
    return parseInt(v, INT32_MIN, INT32_MAX, n) ? static_cast<int32_t>(n) : dflt;
}

void answerHbaMgmt(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const hba_mgmt_req_t*>(arg);
    auto* r = static_cast<hba_mgmt_result*>(res);
    r->resp.code = req->code;
    Switch& sw = ctx.sw();
    const hba_resource_t& rs = req->hba_mgmt_req_t_u.resource;
    ctx.notes = "hba.length=" + std::to_string(rs.data.data_len);
    if (req->code == 0x133) {
        if (rs.word == 1) {
            r->status = propStatus(sw, "hba-desc-status", 0);
        } else {
            long long failBlock = -1;
            if (!sw.prop("hba-fail-block").empty()) parseInt(sw.prop("hba-fail-block"), 0, INT32_MAX, failBlock);
            if (rs.v2 == failBlock) r->status = propStatus(sw, "hba-block-status", -1);
        }
    } else if (req->code == 0x123) {
        r->status = propStatus(sw, "hba-load-status", 0);
        const std::string& next = sw.prop("hba-new-version");
        if (r->status == 0 && !next.empty()) {
            Wwn w;
            std::memcpy(w.b, rs.wwn, 8);
            sw.props[versionKey(w)] = next;
        }
    }
}

ScenarioKeywordRegistration hbaKw("hba", [](const std::vector<std::string>& w, std::string& e) {
    if (w.size() != 3) return (e = "usage: hba <hba-wwn> <node-wwn>", false);
    return checkWwns(w, 1, 2, e);
});
ScenarioKeywordRegistration hbaPortKw("hba-port", [](const std::vector<std::string>& w, std::string& e) {
    if (w.size() != 3) return (e = "usage: hba-port <hba-wwn> <port-wwn>", false);
    return checkWwns(w, 1, 2, e);
});
ScenarioKeywordRegistration hbaAttrKw("hba-attr", [](const std::vector<std::string>& w, std::string& e) {
    long long t = 0;
    std::string v;
    if (w.size() != 4 || !parseInt(w[2], 0, 65535, t) || !parseValue(w[3], v))
        return (e = "usage: hba-attr <hba-wwn> <type> <value>", false);
    return checkWwns(w, 1, 1, e);
});
ScenarioKeywordRegistration hbaPortAttrKw("hba-port-attr", [](const std::vector<std::string>& w, std::string& e) {
    long long t = 0;
    std::string v;
    if (w.size() != 5 || !parseInt(w[3], 0, 65535, t) || !parseValue(w[4], v))
        return (e = "usage: hba-port-attr <hba-wwn> <port-wwn> <type> <value>", false);
    return checkWwns(w, 1, 2, e);
});
ScenarioKeywordRegistration hbaGenKw("hba-gen", [](const std::vector<std::string>& w, std::string& e) {
    long long n = 0;
    if (w.size() < 2 || w.size() > 3 || !parseInt(w[1], 0, 100000, n))
        return (e = "usage: hba-gen <n> [<first-wwn>]", false);
    return w.size() == 2 || checkWwns(w, 2, 1, e);
});

ProcedureRegistration fdmiProc(128, answerFdmi);
ProcedureRegistration hbaProc(200, answerHbaMgmt);

}  // namespace

}  // namespace fabricsim
