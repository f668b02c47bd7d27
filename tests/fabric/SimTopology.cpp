// The fabric's topology as a proxy switch tells it: the stability query
// (procedure 165), the interconnect element list (160), the route
// information with the inter-switch links (161), and the web pages
// "FabricInfo.html" and "FabricInfo2.html" made from the same model.
//
// Scenario lines of a switch section:
//   stability <status>,<first>,<second>,<third> ...   the answers of 165, one
//       per call in order, the last repeated; without such lines
//       "set stability <first>,<second>,<third>" answers those with status 0,
//       and without either the answer is 0,0,0,1 (stable)
//   isl <src>,<dst>,<srcPort>,<dstPort>,<a1>,<a3> ...  links of the fabric (any
//       switch may carry them; 161 sends all of the fabric's in scenario order)
//   isl-text "<text>"   the link text of 161 as it is (replaces the isl lines)
// Words of the switch line: ie-type=<n> (switch type in 160, default 2),
// ie-code=<4 characters> (element code in 160, default "0000"), ie-address=<text>
// (address text in 160, default the switch's address),
// fcs=Primary|Secondary (the page's fcs line; default none).
#include <cstring>
#include <string>
#include <vector>

#include "Procedures.h"
#include "SimExtensions.h"
#include "SimHttpServer.h"
#include "SimLines.h"
#include "remapi.h"

namespace fabricsim {

namespace {

bool splitInts(const std::string& text, size_t n, std::vector<long long>& out) {
    out.clear();
    size_t pos = 0;
    while (out.size() < n) {
        size_t comma = text.find(',', pos);
        long long v = 0;
        if (!parseInt(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos), INT32_MIN,
                      INT32_MAX, v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out.size() == n && text.find(',', pos) == std::string::npos;
}

bool checkTuples(const std::vector<std::string>& w, size_t n, std::string& error) {
    std::vector<long long> v;
    if (w.size() < 2) {
        error = "'" + w[0] + "' needs at least one value";
        return false;
    }
    for (size_t i = 1; i < w.size(); ++i)
        if (!splitInts(w[i], n, v)) {
            error = "'" + w[0] + "' takes " + std::to_string(n) + " numbers separated by commas, not '" + w[i] + "'";
            return false;
        }
    return true;
}

ScenarioKeywordRegistration stabilityWord("stability",
                                          [](const std::vector<std::string>& w, std::string& e) { return checkTuples(w, 4, e); });
ScenarioKeywordRegistration islWord("isl", [](const std::vector<std::string>& w, std::string& e) { return checkTuples(w, 6, e); });
ScenarioKeywordRegistration islTextWord("isl-text", [](const std::vector<std::string>& w, std::string& e) {
    if (w.size() == 2) return true;
    e = "usage: isl-text \"<text>\"";
    return false;
});

void stability(CallCtx& ctx, const void*, void* res) {
    auto* r = static_cast<fabric_stability_result_t*>(res);
    std::vector<std::vector<long long>> answers;
    for (const auto* l : linesOf(ctx.sw(), "stability"))
        for (size_t i = 1; i < l->size(); ++i) {
            std::vector<long long> v;
            if (splitInts((*l)[i], 4, v)) answers.push_back(v);
        }
    // "set stability <first>,<second>,<third>": that answer with status 0.
    std::vector<long long> set;
    if (answers.empty() && splitInts(ctx.sw().prop("stability"), 3, set)) answers.push_back({0, set[0], set[1], set[2]});
    if (answers.empty()) answers.push_back({0, 0, 0, 1});
    long long at = 0;
    parseInt(ctx.sw().prop("_stability-at", "0"), 0, INT32_MAX, at);
    const auto& a = answers[static_cast<size_t>(at) < answers.size() ? static_cast<size_t>(at) : answers.size() - 1];
    ctx.sw().props["_stability-at"] = std::to_string(at + 1);
    r->status = static_cast<int>(a[0]);
    r->msg = ctx.text(a[0] == 0 ? "fabric stable" : "fabric busy");
    r->v1 = static_cast<int>(a[1]);
    r->v2 = static_cast<int>(a[2]);
    r->v3 = static_cast<int>(a[3]);
}

void elementList(CallCtx& ctx, const void*, void* res) {
    auto* r = static_cast<ie_list_result*>(res);
    const auto& switches = ctx.fabric().switches;
    r->entries.entries_len = static_cast<u_int>(switches.size());
    r->entries.entries_val = static_cast<ie_entry*>(ctx.alloc(sizeof(ie_entry) * (switches.size() + 1)));
    for (size_t i = 0; i < switches.size(); ++i) {
        const Switch& s = *switches[i];
        ie_entry& e = r->entries.entries_val[i];
        std::memcpy(e.wwn, s.wwn.b, 8);
        long long type = 2;
        parseInt(s.prop("ie-type", "2"), 0, UINT32_MAX, type);
        e.v1 = static_cast<u_int>(type);
        e.v2 = static_cast<u_int>(s.domain);
        putFixed(e.text, sizeof e.text, s.prop("ie-address", s.address));
        putFixed(e.text2, sizeof e.text2, s.prop("ie-code", "0000"));
    }
}

// The links of the fabric: every "isl" tuple of its switches in order.
std::vector<std::string> fabricLinks(const Fabric& fabric) {
    std::vector<std::string> out;
    for (const auto& s : fabric.switches)
        for (const auto* l : linesOf(*s, "isl"))
            for (size_t i = 1; i < l->size(); ++i) out.push_back((*l)[i]);
    return out;
}

std::string linkText(const Fabric& fabric) {
    for (const auto& s : fabric.switches)
        for (const auto* l : linesOf(*s, "isl-text")) return (*l)[1];
    std::string text;
    for (const auto& link : fabricLinks(fabric)) text += (text.empty() ? "" : " ") + link;
    return text;
}

void routeInfo(CallCtx& ctx, const void*, void* res) {
    auto* r = static_cast<route_info_result_t*>(res);
    std::string text = linkText(ctx.fabric());
    // Counted characters without a terminating NUL.
    r->info.info_len = static_cast<u_int>(text.size());
    r->info.info_val = static_cast<char*>(ctx.alloc(text.size() + 1));
    std::memcpy(r->info.info_val, text.data(), text.size());
}

ProcedureRegistration stabilityProc(165, stability);
ProcedureRegistration elementListProc(160, elementList);
ProcedureRegistration routeInfoProc(161, routeInfo);

std::string switchPage(const SwitchState& st) {
    std::string out;
    for (const auto& s : st.fabric->switches) {
        out += "--BEGIN SWITCH\r\n";
        out += "worldname=" + s->wwn.text() + "\r\n";
        out += "switchname=" + s->name + "\r\n";
        out += "switchetherIP=" + s->address + "\r\n";
        out += "switchetherMsk=255.0.0.0\r\n";
        out += "switchfcIP=0.0.0.0\r\n";
        out += "switchfcMsk=0.0.0.0\r\n";
        out += "switchgwIP=0.0.0.0\r\n";
        out += "switchType=" + s->prop("ie-type", "2") + "\r\n";
        out += "domainid=" + std::to_string(s->domain) + "\r\n";
        out += "fcs=" + s->prop("fcs", "none") + "\r\n";
        out += "--END SWITCH\r\n";
    }
    return out;
}

// One domain block per switch; its links are the isl tuples whose first
// number is its domain, written dst,srcPort,dstPort,a1,0,a3.
std::string domainPage(const SwitchState& st) {
    std::vector<std::string> links = fabricLinks(*st.fabric);
    std::string out;
    for (const auto& s : st.fabric->switches) {
        std::string list;
        for (const auto& link : links) {
            std::vector<long long> v;
            if (!splitInts(link, 6, v) || v[0] != s->domain) continue;
            list += std::to_string(v[1]) + "," + std::to_string(v[2]) + "," + std::to_string(v[3]) + "," +
                    std::to_string(v[4]) + ",0," + std::to_string(v[5]) + ";";
        }
        out += "--BEGIN DOMAIN\r\n";
        out += "DomainID=" + std::to_string(s->domain) + "\r\n";
        out += "DomainReachable=1\r\n";
        out += "linkinfo=" + list + "\r\n";
        out += "--END DOMAIN\r\n";
    }
    return out;
}

HttpPageRegistration switchPageReg("FabricInfo.html", switchPage);
HttpPageRegistration domainPageReg("FabricInfo2.html", domainPage);

}  // namespace

}  // namespace fabricsim
