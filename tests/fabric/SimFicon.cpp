// FICON data of the simulated switches (procedures 170 to 175): node
// identification (RNID), link-incident-record registrations (LIRR),
// link-incident records (RLIR), the switches' own identification, the FICON
// mode and the swapped ports.
//
// Scenario lines of a switch section (numbers decimal or 0x hexadecimal):
//   rnid <port> <nport-wwn> <wwn3> [wwn2=] [wwn4=] [v1=] [v2=] [b1=] [b2=] [b3=] [b4=]
//        [type=] [model=] [mfr=] [plant=] [seq=] [tag=<4 hex digits>]
//   lirr <port> <wwn1> <nport-wwn> [v1=] [flag=] [v2=]
//   rlir <wwn1> <wwn2> [b1=] [b2=] [v1=] [v2=] [v3=] [v4=] [v5=]
//   switch-rnid <port> <wwn> [flags=] [params=<6 hex digits>] [type=] [model=] [mfr=]
//        [plant=] [seq=] [tag=<4 hex digits>]
//   ficon-mode <mode word> <capable>           (default 0 0; 173 with command 1 sets the mode)
//   swapped <v1> <v2> <v3> <v4>                (one swapped-port record; v2 is the port)
// A list read (170, 171, 172, 174) with an all-zero WWN answers every switch
// of the fabric, one switch list each (empty ones included); with a WWN only
// the records of that WWN (the N-port of RNID and LIRR, wwn2 of RLIR, the
// switch of switch RNID), grouped by switch. 173 and 175 name a switch of
// the fabric (an unknown one: status -1).
#include <cstring>
#include <string>
#include <vector>

#include "Procedures.h"
#include "SimExtensions.h"
#include "SimLines.h"
#include "remapi.h"

namespace fabricsim {

namespace {

const std::vector<std::string> kTexts = {"type", "model", "mfr", "plant", "seq", "tag", "params", "wwn2", "wwn4"};

// Turns exactly 2 * n hexadecimal digits into n bytes by parsing each pair with a 0x prefix:
// "12ab" with n = 2 gives 0x12 and 0xab. Another length fails before out is touched; a bad digit
// fails later, when earlier bytes may already be written.
bool hexBytes(const std::string& text, size_t n, unsigned char* out) {
    if (text.size() != 2 * n) return false;
    for (size_t i = 0; i < n; ++i) {
        long long v = 0;
        if (!parseInt("0x" + text.substr(2 * i, 2), 0, 255, v)) return false;
        out[i] = static_cast<unsigned char>(v);
    }
    return true;
}

// Common check of the record keywords. fixed counts the leading positional words, keyword
// included; those from wwnsFrom up to it must be WWNs, and key=value words follow. For rnid
// (wwnsFrom 2, fixed 4) w[1] is the port, w[2] and w[3] are WWNs and named words start at w[4].
// The functions that build the records ignore parse results, so a malformed value has to be
// refused here.
bool checkLine(const std::vector<std::string>& w, size_t wwnsFrom, size_t fixed, bool portFirst,
               const std::vector<std::string>& numbers, std::string& e) {
    if (w.size() < fixed) {
        e = "'" + w[0] + "' needs " + std::to_string(fixed - 1) + " values";
        return false;
    }
    long long v = 0;
    if (portFirst && !parseInt(w[1], INT32_MIN, INT32_MAX, v)) {
        e = "bad port '" + w[1] + "' in '" + w[0] + "' line";
        return false;
    }
    Wwn wwn;
    for (size_t i = wwnsFrom; i < fixed; ++i)
        if (!wwnWord(w[i], wwn, w[0], e)) return false;
    // The range spans signed and unsigned 32-bit values, so -1 and 4294967295 are both accepted.
    if (!checkWords(w, fixed, numbers, kTexts, INT32_MIN, UINT32_MAX, e)) return false;
    unsigned char bytes[3];
    std::string tag = wordValue(w, fixed, "tag"), params = wordValue(w, fixed, "params");
    if ((!tag.empty() && !hexBytes(tag, 2, bytes)) || (!params.empty() && !hexBytes(params, 3, bytes))) {
        e = "tag takes 4 and params 6 hexadecimal digits";
        return false;
    }
    for (const char* k : {"wwn2", "wwn4"}) {
        std::string t = wordValue(w, fixed, k);
        if (!t.empty() && !wwnWord(t, wwn, w[0], e)) return false;
    }
    return true;
}

ScenarioKeywordRegistration rnidWord("rnid", [](const std::vector<std::string>& w, std::string& e) {
    return checkLine(w, 2, 4, true, {"v1", "v2", "b1", "b2", "b3", "b4"}, e);
});
ScenarioKeywordRegistration lirrWord("lirr", [](const std::vector<std::string>& w, std::string& e) {
    return checkLine(w, 2, 4, true, {"v1", "flag", "v2"}, e);
});
// No port here: the WWNs are w[1] and w[2], and named words start at w[3].
ScenarioKeywordRegistration rlirWord("rlir", [](const std::vector<std::string>& w, std::string& e) {
    return checkLine(w, 1, 3, false, {"b1", "b2", "v1", "v2", "v3", "v4", "v5"}, e);
});
ScenarioKeywordRegistration switchRnidWord("switch-rnid", [](const std::vector<std::string>& w, std::string& e) {
    return checkLine(w, 2, 3, true, {"flags"}, e);
});
ScenarioKeywordRegistration modeWord("ficon-mode", [](const std::vector<std::string>& w, std::string& e) {
    long long v = 0;
    if (w.size() == 3 && parseInt(w[1], 0, UINT32_MAX, v) && parseInt(w[2], 0, UINT32_MAX, v)) return true;
    e = "usage: ficon-mode <mode> <capable>";
    return false;
});
ScenarioKeywordRegistration swappedWord("swapped", [](const std::vector<std::string>& w, std::string& e) {
    long long v = 0;
    bool ok = w.size() == 5;
    // A wrong word count has already cleared ok, so the loop does not start and w[i] exists
    // whenever it is read.
    for (size_t i = 1; ok && i < 5; ++i) ok = parseInt(w[i], INT32_MIN, INT32_MAX, v);
    if (!ok) e = "usage: swapped <v1> <v2> <v3> <v4>";
    return ok;
});

// Only for keywords that carry a port in w[1]. The parse result is ignored because checkLine() has
// already refused lines where it would fail.
int portOf(const std::vector<std::string>& w) {
    long long port = 0;
    parseInt(w[1], INT32_MIN, INT32_MAX, port);
    return static_cast<int>(port);
}

Wwn wwnAt(const std::vector<std::string>& w, size_t i) {
    Wwn out;
    Wwn::parse(w[i], out);
    return out;
}

Wwn wwnWordValue(const std::vector<std::string>& w, size_t from, const char* key) {
    Wwn out;
    Wwn::parse(wordValue(w, from, key), out);
    return out;
}

template <class T>
T num(const std::vector<std::string>& w, size_t from, const char* key, long long dflt = 0) {
    return static_cast<T>(wordNumber(w, from, key, dflt));
}

// Shared by rnid and switch-rnid lines, which differ in from, the index of their first named word.
// The widths 6, 3, 3, 2 and 12 must not exceed the record fields they fill. The tag is two raw
// bytes, not text: tag=01a0 stores 0x01 and 0xa0, and an absent or empty one stores zeros.
void fillNodeTexts(const std::vector<std::string>& w, size_t from, char* type, char* model, char* mfr, char* plant,
                   char* seq, char* tag) {
    putFixed(type, 6, wordValue(w, from, "type", "002064"));
    putFixed(model, 3, wordValue(w, from, "model", "1C1"));
    putFixed(mfr, 3, wordValue(w, from, "mfr", "ORV"));
    putFixed(plant, 2, wordValue(w, from, "plant", "02"));
    putFixed(seq, 12, wordValue(w, from, "seq", "000000012345"));
    unsigned char t[2] = {0, 0};
    hexBytes(wordValue(w, from, "tag", "0000"), 2, t);
    std::memcpy(tag, t, 2);
}

// The words are not in record order: w[2], the N-port, goes to wwn1 and w[3] to wwn3, while wwn2
// and wwn4 come from optional named words. b1 to b4 land in flags and param1 to param3.
void rnidEntry(const std::vector<std::string>& w, rnid_entry_t& e) {
    e.value = portOf(w);
    Wwn n = wwnAt(w, 2), w3 = wwnAt(w, 3), w2 = wwnWordValue(w, 4, "wwn2"), w4 = wwnWordValue(w, 4, "wwn4");
    std::memcpy(e.wwn1, n.b, 8);
    std::memcpy(e.wwn2, w2.b, 8);
    std::memcpy(e.wwn3, w3.b, 8);
    std::memcpy(e.wwn4, w4.b, 8);
    e.v1 = num<u_int>(w, 4, "v1");
    e.v2 = num<u_int>(w, 4, "v2");
    e.flags = num<char>(w, 4, "b1");
    e.param1 = num<char>(w, 4, "b2");
    e.param2 = num<char>(w, 4, "b3");
    e.param3 = num<char>(w, 4, "b4");
    fillNodeTexts(w, 4, e.type_number, e.model_number, e.manufacturer, e.plant, e.sequence_number, e.tag);
}

// w[3] is the N-port and lands in wwn2, the field lirrRead() matches against; w[2] goes to wwn1.
void lirrEntry(const std::vector<std::string>& w, lirr_entry_t& e) {
    e.value = portOf(w);
    Wwn w1 = wwnAt(w, 2), n = wwnAt(w, 3);
    std::memcpy(e.wwn1, w1.b, 8);
    std::memcpy(e.wwn2, n.b, 8);
    e.v1 = num<u_int>(w, 4, "v1");
    e.flag = num<u_char>(w, 4, "flag");
    e.v2 = num<u_int>(w, 4, "v2");
}

void rlirEntry(const std::vector<std::string>& w, rlir_entry_t& e) {
    Wwn w1 = wwnAt(w, 1), w2 = wwnAt(w, 2);
    std::memcpy(e.wwn1, w1.b, 8);
    std::memcpy(e.wwn2, w2.b, 8);
    e.c1 = num<char>(w, 3, "b1");
    e.c2 = num<char>(w, 3, "b2");
    const char* keys[5] = {"v1", "v2", "v3", "v4", "v5"};
    for (int i = 0; i < 5; ++i) e.v[i] = num<u_int>(w, 3, keys[i]);
}

void switchRnidEntry(const std::vector<std::string>& w, api_switch_rnid_entry_t& e) {
    e.value = portOf(w);
    Wwn s = wwnAt(w, 2);
    std::memcpy(e.wwn, s.b, 8);
    e.flags = num<char>(w, 3, "flags");
    unsigned char p[3] = {0, 0, 0};
    hexBytes(wordValue(w, 3, "params", "000000"), 3, p);
    std::memcpy(e.params, p, 3);
    fillNodeTexts(w, 3, e.type_number, e.model_number, e.manufacturer, e.plant, e.sequence_number, e.tag);
}

// The switch lists of a list read: every switch of the fabric for an
// all-zero WWN, else the switches with records of that WWN.
template <class List, class Entry, class Make, class Key>
void answerLists(CallCtx& ctx, const ficon_req_t* req, const char* keyword, u_int& len, List*& val, Make make,
                 Key key) {
    // Works in two passes: it first collects the records per switch in vectors, then, once the
    // counts are known, copies them into ctx.alloc() memory, because the result is used after
    // these vectors are gone. Take two switches, only the first with a line for WWN A: an all-zero
    // request gives two lists, of one and zero records, and a request for A gives one list.
    Wwn asked;
    std::memcpy(asked.b, req->wwn, 8);
    const auto& switches = ctx.fabric().switches;
    std::vector<List> lists;
    std::vector<std::vector<Entry>> entries;
    for (const auto& s : switches) {
        std::vector<Entry> mine;
        for (const auto* l : linesOf(*s, keyword)) {
            Entry e;
            // make fills only the fields its keyword has, so the record is zeroed first to keep
            // stack contents out of the answer.
            std::memset(&e, 0, sizeof e);
            make(*l, e);
            if (asked.isZero() || key(e) == asked) mine.push_back(e);
        }
        if (!asked.isZero() && mine.empty()) continue;
        List list;
        std::memset(&list, 0, sizeof list);
        std::memcpy(list.wwn, s->wwn.b, 8);
        lists.push_back(list);
        entries.push_back(mine);
    }
    len = static_cast<u_int>(lists.size());
    // The extra element keeps the allocation above zero bytes when there is nothing to return; len
    // alone tells the count.
    val = static_cast<List*>(ctx.alloc(sizeof(List) * (lists.size() + 1)));
    for (size_t i = 0; i < lists.size(); ++i) {
        // The struct is copied first: its entries fields are still zero and would otherwise
        // overwrite the count and pointer set next.
        val[i] = lists[i];
        val[i].entries.entries_len = static_cast<u_int>(entries[i].size());
        auto* block = static_cast<Entry*>(ctx.alloc(sizeof(Entry) * (entries[i].size() + 1)));
        for (size_t j = 0; j < entries[i].size(); ++j) block[j] = entries[i][j];
        val[i].entries.entries_val = block;
    }
}

// bytes must point to eight readable bytes; it is a binary WWN, not a terminated string, even
// where the field is a char array.
Wwn wwnOfBytes(const void* bytes) {
    Wwn w;
    std::memcpy(w.b, bytes, 8);
    return w;
}

void rnidRead(CallCtx& ctx, const void* arg, void* res) {
    auto* r = static_cast<rnid_result_t*>(res);
    answerLists<rnid_switch_list_t, rnid_entry_t>(ctx, static_cast<const ficon_req_t*>(arg), "rnid", r->list.rnid_list_t_len,
                                                  r->list.rnid_list_t_val, rnidEntry,
                                                  [](const rnid_entry_t& e) { return wwnOfBytes(e.wwn1); });
}

void lirrRead(CallCtx& ctx, const void* arg, void* res) {
    auto* r = static_cast<lirr_result_t*>(res);
    answerLists<lirr_switch_list_t, lirr_entry_t>(ctx, static_cast<const ficon_req_t*>(arg), "lirr", r->list.lirr_list_t_len,
                                                  r->list.lirr_list_t_val, lirrEntry,
                                                  [](const lirr_entry_t& e) { return wwnOfBytes(e.wwn2); });
}

void rlirRead(CallCtx& ctx, const void* arg, void* res) {
    auto* r = static_cast<rlir_result_t*>(res);
    answerLists<rlir_switch_list_t, rlir_entry_t>(ctx, static_cast<const ficon_req_t*>(arg), "rlir", r->list.rlir_list_t_len,
                                                  r->list.rlir_list_t_val, rlirEntry,
                                                  [](const rlir_entry_t& e) { return wwnOfBytes(e.wwn2); });
}

// The key is the WWN written on the line, not that of the switch holding the line, while the
// list's own wwn is the holder's. If a scenario makes the two differ, a request is matched by the
// WWN on the line.
void switchRnidRead(CallCtx& ctx, const void* arg, void* res) {
    auto* r = static_cast<switch_rnid_result_t*>(res);
    answerLists<api_switch_rnid_t, api_switch_rnid_entry_t>(
        ctx, static_cast<const ficon_req_t*>(arg), "switch-rnid", r->switches.switches_len, r->switches.switches_val,
        switchRnidEntry, [](const api_switch_rnid_entry_t& e) { return wwnOfBytes(e.wwn); });
}

// Searches only the fabric of this call and gives null when no switch matches, which both callers
// turn into a refusal.
std::shared_ptr<Switch> switchNamed(CallCtx& ctx, const char* wwn) {
    Wwn w = wwnOfBytes(wwn);
    for (const auto& s : ctx.fabric().switches)
        if (s->wwn == w) return s;
    return nullptr;
}

void refuse(CallCtx& ctx, int32_t* status, char** msg, const char* text) {
    *status = -1;
    *msg = ctx.text(text);
}

// The mode has two sources: the ficon-mode line of the scenario and the _ficon-mode property that
// a set leaves behind, which wins. After the line "ficon-mode 1 1" and a set to 0, a read gives v1
// = 0 and v2 = 1. A command other than FICON_CMD_SET is answered as a read.
void modeRead(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const ficon_feature_req_t*>(arg);
    auto* r = static_cast<ficon_feature_result_t*>(res);
    auto sw = switchNamed(ctx, req->wwn);
    if (!sw) return refuse(ctx, &r->status, &r->msg, "no such switch");
    long long mode = 0, capable = 0;
    // With several ficon-mode lines the last one counts; with none both values stay 0.
    for (const auto* l : linesOf(*sw, "ficon-mode")) {
        parseInt((*l)[1], 0, UINT32_MAX, mode);
        parseInt((*l)[2], 0, UINT32_MAX, capable);
    }
    parseInt(sw->prop("_ficon-mode", std::to_string(mode)), 0, UINT32_MAX, mode);
    if (req->cmd == FICON_CMD_SET) {
        sw->props["_ficon-mode"] = std::to_string(req->value);
        return;
    }
    r->v1 = static_cast<u_int>(mode);
    r->v2 = static_cast<u_int>(capable);
}

void swappedRead(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const ficon_req_t*>(arg);
    auto* r = static_cast<swapped_port_result_t*>(res);
    auto sw = switchNamed(ctx, req->wwn);
    if (!sw) return refuse(ctx, &r->status, &r->msg, "no such switch");
    auto lines = linesOf(*sw, "swapped");
    r->ports.ports_len = static_cast<u_int>(lines.size());
    r->ports.ports_val = static_cast<swapped_port_t*>(ctx.alloc(sizeof(swapped_port_t) * (lines.size() + 1)));
    for (size_t i = 0; i < lines.size(); ++i) {
        long long v[4] = {0, 0, 0, 0};
        // Word 0 is the keyword, so value k stands in word k + 1; the scenario check demanded
        // exactly five words, so all four exist.
        for (int k = 0; k < 4; ++k) parseInt((*lines[i])[k + 1], INT32_MIN, INT32_MAX, v[k]);
        r->ports.ports_val[i] = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                 static_cast<int>(v[3])};
    }
}

// These objects are the only link to the handlers: constructing them enters each one in
// procedureHandlers() during static initialisation. A number that is also registered elsewhere
// makes registerOnce() abort.
ProcedureRegistration rnidProc(170, rnidRead);
ProcedureRegistration lirrProc(171, lirrRead);
ProcedureRegistration rlirProc(172, rlirRead);
ProcedureRegistration modeProc(173, modeRead);
ProcedureRegistration switchRnidProc(174, switchRnidRead);
ProcedureRegistration swappedProc(175, swappedRead);

}  // namespace

}  // namespace fabricsim
