// Zoning of one fabric whose zone database holds 1,000, 10,000 and 30,000
// zones (each of a WWN and a domain-and-port member, all in one zone set in
// effect), through sessions at the 4.1 level:
//  - the first listing of its zones in a new session (GetObjectsByType, type
//    10), which makes the session's zone objects: each run opens a session
//    of its own first and closes it after, neither counted; then the heap
//    the session keeps per zone once the listing's records are freed (and
//    its peak while it lists), from one more such listing, counted;
//  - the listing repeated in a session that has listed them before;
//  - a name lookup (ZoningObjectNameExists, outside a transaction);
//  - three zoning transactions, each committed: a zone created with one
//    member, a member added to it, the zone deleted (the database is as before
//    at the end, so every run meets the same one).
// The lookup and the transactions at 1,000 and 10,000 zones. Each beside a
// bare reference that makes the same switch calls with the rpcgen stubs on a
// bare client and decodes the same answers with rpcgen's XDR routines (what
// the library makes of the answers is its own work); the bare listing has
// nothing to make, so its first and repeated listings are the same replay.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"
#include "support/HeapCount.h"
#include "support/fabricsim_rpc.h"

#include "remapi.h"

namespace {

using namespace orvbench;

// The zone database of n zones: "zone<i>" holds the WWN 10:00:00:00:c9:<i> and
// the domain-and-port pair 1,<i mod 64>; the zone set "cfg_all" holds them all
// and is in effect.
std::string zoneLines(int zones) {
    std::string text;
    text.reserve(static_cast<size_t>(zones) * 64);
    char line[96];
    for (int i = 0; i < zones; ++i) {
        std::snprintf(line, sizeof line, "zone zone%05d 10:00:00:00:c9:%02x:%02x:%02x 1,%d\n", i, (i >> 16) & 0xff,
                      (i >> 8) & 0xff, i & 0xff, i % 64);
        text += line;
    }
    text += "cfg cfg_all";
    for (int i = 0; i < zones; ++i) {
        std::snprintf(line, sizeof line, " zone%05d", i);
        text += line;
    }
    text += "\neffective cfg_all\n";
    return text;
}

OID_t oidOf(std::string const& text, uint32_t sessionId) {
    OID_t o;
    std::memset(&o, 0, sizeof o);
    text.copy(o.oid, sizeof o.oid - 1);
    o.sessionId = sessionId;
    return o;
}

void freeList(ObjTypeGeneric** list) {
    for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i) orvFreeObject(list[i]);
    if (list != nullptr) orvFreeObject(list);
}

// One fabric of one switch with a zone database of `zones` zones, a session
// open on it and a bare client of its switch; made on first use, kept.
struct ZonedFabric {
    Scenario sc;
    OID_t session{};
    OID_t fabric{};
    CLIENT* bare = nullptr;
    int zones = 0;

    static ZonedFabric& of(int zones) {
        // Kept until the program ends.
        static auto* made = new std::vector<ZonedFabric*>;
        for (ZonedFabric* f : *made)
            if (f->zones == zones) return *f;
        auto* f = new ZonedFabric;
        f->zones = zones;
        f->sc = loadFabrics(1, 1, 0, zoneLines(zones));
        int rc = OrvAPI_EstablishFabricSessionEx(f->sc.fabrics[0][0].c_str(), "admin", "password", &f->session,
                                                 &f->fabric);
        if (rc != 0) std::fprintf(stderr, "zoning: the session did not open (%d)\n", rc);
        f->bare = bareClient(f->sc.fabrics[0][0]);
        // The first listing makes the session's zone objects; the figures of
        // this session are of the listings after it, which find them.
        ObjTypeGeneric** list = nullptr;
        GetObjectsByType(&f->fabric, 10, &list);
        freeList(list);
        made->push_back(f);
        return *f;
    }
    // A new session of the same fabric (its zone objects not made yet):
    // false when it did not open.
    bool openAnother(OID_t* newSession, OID_t* newFabric) const {
        return OrvAPI_EstablishFabricSessionEx(sc.fabrics[0][0].c_str(), "admin", "password", newSession,
                                               newFabric) == 0;
    }
    // "0015", "0018" ... with the fabric's WWN digits.
    OID_t zoningOid(char const* type) const { return oidOf(std::string(type) + (fabric.oid + 4), fabric.sessionId); }
    std::vector<int> blocks() const { return {sc.block}; }
};

// ---- the library ----------------------------------------------------------------

// The zones listed through the session of the fabric object given.
bool listZones(OID_t fabric, int zones) {
    ObjTypeGeneric** list = nullptr;
    int rc = GetObjectsByType(&fabric, 10, &list);
    size_t n = 0;
    while (list != nullptr && list[n] != nullptr) ++n;
    freeList(list);
    return rc == 0 && n == static_cast<size_t>(zones);
}

bool libList(ZonedFabric& f) { return listZones(f.fabric, f.zones); }

// The first listing of a new session, each run in a session of its own
// (opened and closed outside the measured time), then the heap such a
// session keeps per zone after its first listing, and its peak while it
// lists, from one more listing, counted.
Body firstListing(int zones) {
    return [zones](benchmark::State& state) {
        ZonedFabric& f = ZonedFabric::of(zones);
        OID_t session{}, fabric{};
        auto fresh = [&] {
            state.PauseTiming();
            bool ok = f.openAnother(&session, &fabric);
            state.ResumeTiming();
            return ok;
        };
        auto done = [&] {
            state.PauseTiming();
            OrvAPI_CloseSession(&session);
            state.ResumeTiming();
        };
        for (auto _ : state) {
            if (!fresh()) {
                state.SkipWithError("the session did not open");
                return;
            }
            bool ok = listZones(fabric, zones);
            done();
            if (!ok) {
                state.SkipWithError("the listing failed");
                return;
            }
        }
        if (heap::counting() && f.openAnother(&session, &fabric)) {
            heap::setCounting(true);
            long long before = heap::now();
            heap::restartPeak();
            if (listZones(fabric, zones)) {
                state.counters["peak_bytes_per_zone"] = double(heap::peak() - before) / zones;
                state.counters["kept_bytes_per_zone"] = double(heap::now() - before) / zones;
            }
            heap::setCounting(false);
            OrvAPI_CloseSession(&session);
        }
        if (f.openAnother(&session, &fabric)) {
            reportCalls(state, callsDuring(f.blocks(), [&] { listZones(fabric, zones); }));
            OrvAPI_CloseSession(&session);
        }
    };
}

// The name looked up: a zone halfway through the database.
std::string middleName(ZonedFabric const& f) {
    char name[16];
    std::snprintf(name, sizeof name, "zone%05d", f.zones / 2);
    return name;
}

bool libLookup(ZonedFabric& f) {
    OID_t db = f.zoningOid("0018");
    std::string name = middleName(f);
    OID_t found{};
    return ZoningObjectNameExists(&db, &name[0], &found) == 1;
}

int capsWrite(ZonedFabric& f, unsigned long tag, short value) {
    OID_t list[2];
    list[0] = f.zoningOid("0015");
    std::memset(&list[1], 0, sizeof list[1]);
    return AddAttributes(list, tag, &value);
}

// A zone member of the domain and port 1,<port> (no switch call).
bool libMember(ZonedFabric& f, int port, OID_t* made) {
    ObjTypeZoneMember r;
    std::memset(&r, 0, sizeof r);
    r.objType = 22;
    char target[24];
    std::snprintf(target, sizeof target, "f00001%02x000000000000", port);
    std::strcpy(r.ZoneMemberTarget.oid, target);
    OID_t parent = f.fabric;
    return CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&r), made) == 0;
}

char const kNewZone[] = "bench_zone";

// The three transactions, each opened and committed: a zone made with one
// member, a member added to it, the zone deleted.
bool libTransactions(ZonedFabric& f) {
    OID_t member[2];
    std::memset(member, 0, sizeof member);
    if (capsWrite(f, VSTLATTR_ZONINGCAPS_TR_ACTIVE, 1) != 0) return false;
    if (!libMember(f, 1, &member[0])) return false;
    ObjTypeZone zone;
    std::memset(&zone, 0, sizeof zone);
    zone.objType = 10;
    zone.ZoneName = const_cast<char*>(kNewZone);
    zone.ZoneType = 1;
    zone.Member = member;
    OID_t parent = f.fabric, made{};
    if (CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&zone), &made) != 0) return false;
    if (capsWrite(f, VSTLATTR_ZONINGCAPS_TR_COMMIT, 1) != 0) return false;

    if (capsWrite(f, VSTLATTR_ZONINGCAPS_TR_ACTIVE, 1) != 0) return false;
    if (!libMember(f, 2, &member[0])) return false;
    if (AddSetMember(&made, VSTLATTR_ZONE_MEMBER_SET, member) != 0) return false;
    if (capsWrite(f, VSTLATTR_ZONINGCAPS_TR_COMMIT, 1) != 0) return false;

    if (capsWrite(f, VSTLATTR_ZONINGCAPS_TR_ACTIVE, 1) != 0) return false;
    OID_t gone[2] = {made, OID_t{}};
    if (DeleteObjects(gone) != 0) return false;
    return capsWrite(f, VSTLATTR_ZONINGCAPS_TR_COMMIT, 1) == 0;
}

// ---- the bare references ----------------------------------------------------------

template <class Res>
void freeResult(xdrproc_t proc, Res* result) {
    xdr_free(proc, reinterpret_cast<char*>(result));
}

// The defined zone database as one stream (procedure 37).
bool bareZoneDbDump(CLIENT* c) {
    zonedb_dump_ret r;
    std::memset(&r, 0, sizeof r);
    if (rget_zonedb_dump_1(nullptr, &r, c) != RPC_SUCCESS) return false;
    bool ok = r.status == 0 && r.dump.dump_len > 0;
    freeResult(reinterpret_cast<xdrproc_t>(xdr_zonedb_dump_ret), &r);
    return ok;
}

// The text of the zone set in effect (procedure 27).
bool bareActiveText(CLIENT* c) {
    EnCfg_Name_ret r;
    std::memset(&r, 0, sizeof r);
    if (rgetcurrent_cfg_cont_1(nullptr, &r, c) != RPC_SUCCESS) return false;
    bool ok = r.status == 0;
    freeResult(reinterpret_cast<xdrproc_t>(xdr_EnCfg_Name_ret), &r);
    return ok;
}

bool bareFabricName(CLIENT* c) {
    pwwn_t wwn;
    return rfabric_name_1(nullptr, wwn, c) == RPC_SUCCESS;
}

// A call answered by a status (rapi_res): true when it succeeded.
template <class Arg>
bool bareStatus(enum clnt_stat (*stub)(Arg*, rapi_res*, CLIENT*), Arg* arg, CLIENT* c) {
    rapi_res r;
    std::memset(&r, 0, sizeof r);
    if (stub(arg, &r, c) != RPC_SUCCESS) return false;
    bool ok = r.status == 0;
    freeResult(reinterpret_cast<xdrproc_t>(xdr_rapi_res), &r);
    return ok;
}

bool bareList(ZonedFabric& f) { return bareNameServer(f.bare) && bareZoneDbDump(f.bare); }

bool bareLookup(ZonedFabric& f) {
    std::string name = middleName(f);
    char empty[] = "";
    rgroup_info exists;
    exists.type = static_cast<zo_type>(0);
    exists.name = &name[0];
    exists.members = empty;
    if (!bareStatus(rgroup_exists_1, &exists, f.bare)) return false;
    remapi_text text = &name[0];
    zobj_type_ret r;
    std::memset(&r, 0, sizeof r);
    if (rgroup_type_1(&text, &r, f.bare) != RPC_SUCCESS) return false;
    bool ok = r.status == 0 && r.type == 2;
    freeResult(reinterpret_cast<xdrproc_t>(xdr_zobj_type_ret), &r);
    return ok;
}

// A transaction's start as the library makes it: the fabric's name twice, the
// start, then the cache of both databases (each after the name-server
// entries that type its WWN members).
bool bareStart(CLIENT* c) {
    return bareFabricName(c) && bareFabricName(c) && bareStatus(rgroup_trans_start_1, static_cast<void*>(nullptr), c) &&
           bareNameServer(c) && bareZoneDbDump(c) && bareNameServer(c) && bareActiveText(c);
}

bool bareCommit(CLIENT* c) { return bareStatus(rgroup_trans_commit_1, static_cast<void*>(nullptr), c); }

bool bareTransactions(ZonedFabric& f) {
    CLIENT* c = f.bare;
    char name[sizeof kNewZone];
    std::memcpy(name, kNewZone, sizeof name);
    char first[] = "1,1", second[] = "1,2", empty[] = "";
    rgroup_info_nolimit edit;
    edit.type = static_cast<zo_type>(2);
    edit.name = name;
    edit.members = first;
    if (!bareStart(c) || !bareFabricName(c) || !bareFabricName(c) || !bareStatus(rgroup_create_nolimit_1, &edit, c) ||
        !bareCommit(c))
        return false;
    edit.members = second;
    if (!bareStart(c) || !bareFabricName(c) || !bareFabricName(c) || !bareStatus(rgroup_add_nolimit_1, &edit, c) ||
        !bareCommit(c))
        return false;
    rgroup_info gone;
    gone.type = static_cast<zo_type>(2);
    gone.name = name;
    gone.members = empty;
    return bareStart(c) && bareFabricName(c) && bareStatus(rgroup_delete_1, &gone, c) && bareCommit(c);
}

// A benchmark body: the operation in the loop, then its RPC calls counted over
// one more run.
Body body(int zones, bool (*op)(ZonedFabric&)) {
    return [zones, op](benchmark::State& state) {
        ZonedFabric& f = ZonedFabric::of(zones);
        for (auto _ : state)
            if (!op(f)) {
                state.SkipWithError("the operation failed");
                break;
            }
        reportCalls(state, callsDuring(f.blocks(), [&] { op(f); }));
    };
}

}  // namespace

void orvbench::registerFigures() {
    // The timed runs allocate without the heap count (which would add its
    // own work to each allocation); the heap figures come from one more
    // listing, counted.
    heap::setCounting(false);
    for (int zones : {1000, 10000, 30000}) {
        std::string const n = std::to_string(zones);
        std::string const size = zones == 1000 ? "1,000" : zones == 10000 ? "10,000" : "30,000";
        bool const smallest = zones == 1000;
        addFigure("zoning_first_list." + n,
                  "zoning: the first listing of a new session, " + size + " zones (B/unit: per zone)", 2, smallest,
                  firstListing(zones), body(zones, bareList));
        addFigure("zoning_list." + n, "zoning: list the zones of " + size + " again (the session's objects made)",
                  2, smallest, body(zones, libList), body(zones, bareList));
        if (zones == 30000) continue;
        addFigure("zoning_lookup." + n, "zoning: look a name up among " + size + " zones", 2, smallest,
                  body(zones, libLookup), body(zones, bareLookup));
        addFigure("zoning_transactions." + n,
                  "zoning: create, extend and delete a zone among " + size + ", each committed", 32, smallest,
                  body(zones, libTransactions), body(zones, bareTransactions));
    }
}
