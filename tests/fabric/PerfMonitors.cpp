// The performance monitors of a simulated switch (procedures 80 to 85): a
// monitor table per switch, read by handle (80 static, 81 dynamic, 82 port
// filter) or all of one kind (83), created (84), deleted or reset (85).
//
// Scenario lines of a switch section (the table; creates and deletes
// change it):
//   monitor <handle> <src-wwn> <dst-wwn> [state=<n>] [tx=<n>] [rx=<n>] [crc=<n>]   dynamic end-to-end
//   monitor-static <handle> <sid> <did> [state=<n>] [tx=<n>] [rx=<n>] [crc=<n>]    static end-to-end
//   monitor-filter <handle> <port-wwn> <port> [type=<n>] [text=<t>] [state=<n>]    port filter
// A handle is a text of at most 63 characters; created monitors get "h1",
// "h2" ... in the order they are made.
//
// Settings (set <key> <value>, also through "modify"):
//   kvr-create-results <r,r,...>  result of each created entry by position (default 0)
//   kvr-read-results <r,r,...>    result of each handle of a read by handle
//                                 (default 0 for a known handle, 1 otherwise)
//   kvr-dpmh-results <r,r,...>    result of each handle of a delete or reset
//                                 (default as for reads); 0 deletes or zeroes it
//   kvr-result-count <n>          every reply carries n results (and n
//                                 handles or monitors) whatever was asked
//   kvr-read-status <s>           status of a read of all monitors of a kind
//   kvr-start-time <n>, kvr-end-time <n>   times of every reply (default 0)
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Procedures.h"
#include "SimExtensions.h"
#include "remapi.h"
#include "remapi_walk.h"

namespace fabricsim {

namespace {

bool isMonitor(const std::string& kw) { return kw == "monitor" || kw == "monitor-static" || kw == "monitor-filter"; }

std::string word(const std::vector<std::string>& w, const std::string& key, const std::string& dflt = "") {
    for (size_t i = 4; i < w.size(); ++i)
        if (w[i].compare(0, key.size() + 1, key + "=") == 0) return w[i].substr(key.size() + 1);
    return dflt;
}

unsigned long long number(const std::vector<std::string>& w, const std::string& key) {
    long long n = 0;
    std::string v = word(w, key, "0");
    if (!parseInt(v, 0, INT64_MAX, n)) return 0;
    return static_cast<unsigned long long>(n);
}

void setHandle(kvr_handle_t& h, const std::string& text) {
    std::memset(h, 0, sizeof h);
    std::memcpy(h, text.data(), std::min(text.size(), sizeof h - 1));
}

std::string handleText(const kvr_handle_t& h) { return std::string(h, strnlen(h, sizeof h)); }

void setCount(c64_t& c, unsigned long long v) {
    c.hi = static_cast<u_int>(v >> 32);
    c.lo = static_cast<u_int>(v);
}

std::vector<int32_t> results(Switch& sw, const char* key) {
    std::vector<int32_t> out;
    std::string v = sw.prop(key);
    size_t at = 0;
    while (!v.empty() && at <= v.size()) {
        size_t comma = v.find(',', at);
        std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        long long n = 0;
        out.push_back(parseInt(item, INT32_MIN, INT32_MAX, n) ? static_cast<int32_t>(n) : 0);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// The number of results a reply carries: as asked, or the setting.
size_t replyCount(Switch& sw, size_t asked) {
    long long n = 0;
    if (!sw.prop("kvr-result-count").empty() && parseInt(sw.prop("kvr-result-count"), 0, 100000, n))
        return static_cast<size_t>(n);
    return asked;
}

u_int timeOf(Switch& sw, const char* key) {
    long long n = 0;
    return parseInt(sw.prop(key, "0"), 0, UINT32_MAX, n) ? static_cast<u_int>(n) : 0;
}

std::vector<std::string>* findMonitor(Switch& sw, const std::string& handle, const char* kind = nullptr) {
    for (auto& w : sw.extraLines)
        if (isMonitor(w[0]) && w[1] == handle && (kind == nullptr || w[0] == kind)) return &w;
    return nullptr;
}

void fillDynamic(const std::vector<std::string>& w, kvr_eemon_dynamic_t& m) {
    setHandle(m.handle, w[1]);
    Wwn a, b;
    Wwn::parse(w[2], a);
    Wwn::parse(w[3], b);
    std::memcpy(m.src, a.b, 8);
    std::memcpy(m.dst, b.b, 8);
    m.flag = static_cast<u_char>(number(w, "state"));
    setCount(m.counters[0], number(w, "tx"));
    setCount(m.counters[1], number(w, "rx"));
    setCount(m.counters[2], number(w, "crc"));
}

void fillStatic(const std::vector<std::string>& w, kvr_eemon_static_t& m) {
    setHandle(m.handle, w[1]);
    long long n = 0;
    m.src = parseInt(w[2], 0, UINT32_MAX, n) ? static_cast<u_int>(n) : 0;
    m.dst = parseInt(w[3], 0, UINT32_MAX, n) ? static_cast<u_int>(n) : 0;
    m.flag = static_cast<u_char>(number(w, "state"));
    setCount(m.counters[0], number(w, "tx"));
    setCount(m.counters[1], number(w, "rx"));
    setCount(m.counters[2], number(w, "crc"));
}

void fillFilter(CallCtx& ctx, const std::vector<std::string>& w, kvr_fltmon_t& m) {
    setHandle(m.handle, w[1]);
    Wwn a;
    Wwn::parse(w[2], a);
    std::memcpy(m.port, a.b, 8);
    long long n = 0;
    m.word = parseInt(w[3], 0, UINT32_MAX, n) ? static_cast<u_int>(n) : 0;
    m.flag = static_cast<u_char>(number(w, "state"));
    m.flt_type = static_cast<kvr_flttype_t>(number(w, "type"));
    std::string text = word(w, "text");
    m.filter.filter_len = static_cast<u_int>(text.size());
    m.filter.filter_val = text.empty() ? nullptr : ctx.text(text);
}

template <class T>
T* array(CallCtx& ctx, size_t n) {
    return n == 0 ? nullptr : static_cast<T*>(ctx.alloc(n * sizeof(T)));
}

// The results of a reply: as many as asked for (or the setting); answers
// how many.
template <class Rcs>
size_t sizeResults(CallCtx& ctx, Rcs& rcs, size_t asked) {
    size_t n = replyCount(ctx.sw(), asked);
    rcs.rcs_len = static_cast<u_int>(n);
    rcs.rcs_val = array<int>(ctx, n);
    return n;
}

template <class Res>
void setTimes(Switch& sw, Res& r) {
    r.start_time = timeOf(sw, "kvr-start-time");
    r.end_time = timeOf(sw, "kvr-end-time");
}

// Procedures 80 to 82: the listed handles of one kind.
template <class Res, class Mon, class Fill>
void readByHandle(CallCtx& ctx, const void* arg, void* res, const char* kind, Fill fill) {
    const auto* req = static_cast<const kvr_gpmc_byhandle_req_t*>(arg);
    auto* r = static_cast<Res*>(res);
    Switch& sw = ctx.sw();
    std::vector<int32_t> set = results(sw, "kvr-read-results");
    size_t asked = req->kvr_gpmc_byhandle_req_t_len;
    size_t n = sizeResults(ctx, r->rcs, asked);
    r->mons.mons_len = static_cast<u_int>(n);
    r->mons.mons_val = array<Mon>(ctx, n);
    for (size_t i = 0; i < n && i < asked; ++i) {
        std::string h = handleText(req->kvr_gpmc_byhandle_req_t_val[i]);
        auto* w = findMonitor(sw, h, kind);
        int32_t rc = w ? 0 : 1;
        if (i < set.size()) rc = set[i];
        r->rcs.rcs_val[i] = rc;
        if (w) fill(*w, r->mons.mons_val[i]);
    }
    setTimes(sw, *r);
}

void answerSee(CallCtx& ctx, const void* arg, void* res) {
    readByHandle<kvr_gpmc_see_res_t, kvr_eemon_static_t>(ctx, arg, res, "monitor-static", fillStatic);
}
void answerDee(CallCtx& ctx, const void* arg, void* res) {
    readByHandle<kvr_gpmc_dee_res_t, kvr_eemon_dynamic_t>(ctx, arg, res, "monitor", fillDynamic);
}
void answerFf(CallCtx& ctx, const void* arg, void* res) {
    readByHandle<kvr_gpmc_ff_res_t, kvr_fltmon_t>(
        ctx, arg, res, "monitor-filter",
        [&ctx](const std::vector<std::string>& w, kvr_fltmon_t& m) { fillFilter(ctx, w, m); });
}

// Procedure 83: every monitor of one kind.
template <class Arm, class Mon, class Fill>
void readAll(CallCtx& ctx, Arm& arm, const char* kind, Fill fill) {
    Switch& sw = ctx.sw();
    std::vector<const std::vector<std::string>*> found;
    for (const auto& w : sw.extraLines)
        if (w[0] == kind) found.push_back(&w);
    arm.status = 0;
    long long st = 0;
    if (parseInt(sw.prop("kvr-read-status", "0"), INT32_MIN, INT32_MAX, st)) arm.status = static_cast<int>(st);
    arm.mons.mons_len = static_cast<u_int>(found.size());
    arm.mons.mons_val = array<Mon>(ctx, found.size());
    for (size_t i = 0; i < found.size(); ++i) fill(*found[i], arm.mons.mons_val[i]);
    setTimes(sw, arm);
}

void answerByType(CallCtx& ctx, const void* arg, void* res) {
    kvr_objtype_t type = *static_cast<const kvr_objtype_t*>(arg);
    auto* r = static_cast<kvr_gpmc_bytype_res_t*>(res);
    orvx::fill_kvr_gpmc_bytype_res_t_as(r, type);
    auto& u = r->kvr_gpmc_bytype_res_t_u;
    switch (type) {
    case KVR_OBJ_EE_STATIC: readAll<kvr_gpmc_see_res_t, kvr_eemon_static_t>(ctx, u.see, "monitor-static", fillStatic); break;
    case KVR_OBJ_EE_DYNAMIC: readAll<kvr_gpmc_dee_res_t, kvr_eemon_dynamic_t>(ctx, u.dee, "monitor", fillDynamic); break;
    case KVR_OBJ_FILTER:
        readAll<kvr_gpmc_ff_res_t, kvr_fltmon_t>(
            ctx, u.ff, "monitor-filter", [&ctx](const std::vector<std::string>& w, kvr_fltmon_t& m) { fillFilter(ctx, w, m); });
        break;
    default:
        orvx::fill_kvr_gpmc_bytype_res_t_as(r, KVR_OBJ_GENERIC);
        r->kvr_gpmc_bytype_res_t_u.generic = -1;
        break;
    }
}

std::string wwnText(const pwwn_t w) {
    Wwn x;
    std::memcpy(x.b, w, 8);
    return x.text();
}

// Procedure 84: creates the listed monitors.
void answerCreate(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const kvr_kvrc_req_t*>(arg);
    auto* r = static_cast<kvr_kvrc_res_t*>(res);
    Switch& sw = ctx.sw();
    std::vector<int32_t> set = results(sw, "kvr-create-results");
    size_t asked = req->kvr_kvrc_req_t_len;
    size_t n = sizeResults(ctx, r->rcs, asked);
    r->handles.handles_len = static_cast<u_int>(n);
    r->handles.handles_val = array<kvr_handle_t>(ctx, n);
    for (size_t i = 0; i < n && i < asked; ++i) {
        const kvr_new_entry_t& e = req->kvr_kvrc_req_t_val[i];
        int32_t rc = i < set.size() ? set[i] : 0;
        if (e.type != KVR_OBJ_EE_STATIC && e.type != KVR_OBJ_EE_DYNAMIC && e.type != KVR_OBJ_FILTER) rc = 1;
        r->rcs.rcs_val[i] = rc;
        if (rc != 0) continue;
        long long next = 0;
        parseInt(sw.prop("kvr-next-handle", "1"), 0, INT32_MAX, next);
        std::string handle = "h" + std::to_string(next);
        sw.props["kvr-next-handle"] = std::to_string(next + 1);
        setHandle(r->handles.handles_val[i], handle);
        if (e.type == KVR_OBJ_EE_DYNAMIC)
            sw.extraLines.push_back({"monitor", handle, wwnText(e.src_wwn), wwnText(e.dst_wwn)});
        else if (e.type == KVR_OBJ_EE_STATIC)
            sw.extraLines.push_back({"monitor-static", handle, std::to_string(e.src), std::to_string(e.dst)});
        else
            sw.extraLines.push_back({"monitor-filter", handle, "00:00:00:00:00:00:00:00", std::to_string(e.v2),
                                     "type=" + std::to_string(static_cast<int>(e.flt_type)),
                                     "text=" + std::string(e.filter.filter_val ? e.filter.filter_val : "",
                                                           e.filter.filter_len)});
    }
    setTimes(sw, *r);
}

// Procedure 85: deletes (operation 1) or resets (2) the listed monitors.
void answerDeleteReset(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const kvr_dpmh_req_t*>(arg);
    auto* r = static_cast<kvr_dpmh_res_t*>(res);
    Switch& sw = ctx.sw();
    std::vector<int32_t> set = results(sw, "kvr-dpmh-results");
    size_t asked = req->handles.handles_len;
    size_t n = sizeResults(ctx, r->rcs, asked);
    for (size_t i = 0; i < n && i < asked; ++i) {
        std::string h = handleText(req->handles.handles_val[i]);
        auto* w = findMonitor(sw, h);
        int32_t rc = w ? 0 : 1;
        if (i < set.size()) rc = set[i];
        r->rcs.rcs_val[i] = rc;
        if (rc != 0 || !w) continue;
        if (req->value == 1) {
            sw.extraLines.erase(std::find(sw.extraLines.begin(), sw.extraLines.end(), *w));
        } else {
            w->erase(std::remove_if(w->begin() + 4, w->end(),
                                    [](const std::string& x) {
                                        return x.compare(0, 3, "tx=") == 0 || x.compare(0, 3, "rx=") == 0 ||
                                               x.compare(0, 4, "crc=") == 0;
                                    }),
                     w->end());
        }
    }
    setTimes(sw, *r);
}

bool checkMonitor(const std::vector<std::string>& w, std::string& e) {
    long long n = 0;
    bool ok = w.size() >= 4 && !w[1].empty() && w[1].size() < 64;
    if (ok && w[0] == "monitor") {
        Wwn a;
        ok = Wwn::parse(w[2], a) && Wwn::parse(w[3], a);
    } else if (ok && w[0] == "monitor-static") {
        ok = parseInt(w[2], 0, UINT32_MAX, n) && parseInt(w[3], 0, UINT32_MAX, n);
    } else if (ok) {
        Wwn a;
        ok = Wwn::parse(w[2], a) && parseInt(w[3], 0, UINT32_MAX, n);
    }
    if (!ok) e = "usage: " + w[0] + " <handle> <two ends> [key=value ...]";
    return ok;
}

ScenarioKeywordRegistration monitorKw("monitor", checkMonitor);
ScenarioKeywordRegistration monitorStaticKw("monitor-static", checkMonitor);
ScenarioKeywordRegistration monitorFilterKw("monitor-filter", checkMonitor);

ProcedureRegistration seeProc(80, answerSee);
ProcedureRegistration deeProc(81, answerDee);
ProcedureRegistration ffProc(82, answerFf);
ProcedureRegistration byTypeProc(83, answerByType);
ProcedureRegistration createProc(84, answerCreate);
ProcedureRegistration dpmhProc(85, answerDeleteReset);

}  // namespace

}  // namespace fabricsim
