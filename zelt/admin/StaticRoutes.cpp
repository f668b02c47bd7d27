// Static routes between the switches of a fabric, and route objects between
// two N-ports: the exported calls GetLegalRouteTableEntries,
// SetRouteTableEntry, DeleteRouteTableEntry and PortPairToRouteOID.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/ApiTrace.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/admin/AdminCall.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/Route_2_3.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

// These calls let a client ask a switch for its possible routes to another switch, set or delete a
// static one, and create a route object for a pair of N-ports. Each exported call runs its body
// inside admincall::run and begins with open(), which checks the two OIDs, locks their session and
// copies out both WWNs and the connection handle. The switch calls then name a port by a WWN that
// portWWN builds, so port numbers are range-checked before they get there. Failures come back as
// the negative codes below or, for the route query, as translated switch errors.
char const* const kSource = "orvaneacc/zelt/routes";
const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NO_FABRIC = -12;
const int ERR_BAD_ROUTE = -18;
const int ERR_NOT_FOUND = -21;
const int ERR_NOT_SUPPORTED = -36;
const int ERR_CROSS_SESSION = -225;
const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_ROUTE = 17;
const int LEVEL_2_2 = 12200;

// Shared by all sessions, hence atomic. Each PortPairToRouteOID call takes one value as the key of
// its new route object.
std::atomic<unsigned long> routeCounter{1};

// A switch port named by its switch: 0x20, the port number, then the
// switch WWN's last six bytes.
void portWWN(unsigned char const switchWWN[8], unsigned port, unsigned char out[8]) {
    std::memcpy(out, switchWWN, 8);
    // With port 18 and a switch WWN of 10 00 aa bb cc dd ee ff, the result is 20 12 aa bb cc dd ee
    // ff.
    out[0] = 0x20;
    // Only the low byte fits, so 256 would come out as port 0. Callers must refuse or skip larger
    // numbers first.
    out[1] = static_cast<unsigned char>(port & 0xff);
}

// Selects the checks in open(): Legal and Pair refuse two equal OIDs, Pair alone accepts objects
// that are not switches, and Delete alone takes the handle from the session.
enum class Kind { Legal, Set, Delete, Pair };

// What the common opening found: the session (held locked), both objects'
// WWNs and the connection handle.
struct Opening {
    // Filled by FindSession. The raw pointers below were found under this lock, so use them only
    // while the Opening is in scope.
    SessionLock lock;
    Session* session = nullptr;
    sdd* source = nullptr;
    unsigned char sourceWWN[8] = {};
    unsigned char destWWN[8] = {};
    // Can be null after a successful open() for Delete, which has to test it before use.
    _CONX_DESCRIPTOR* handle = nullptr;
};

// Returns 0 with the opening filled, or the code of the first check that fails. The order decides
// which error a caller sees: an OID that is not a switch gives -3 even on a fabric whose level
// would give -36.
int open(Kind kind, OID_t* first, OID_t* second, Opening& o) {
    if (first == nullptr || second == nullptr) return ERR_INVALID_PARAMETER;
    if (first->sessionId != second->sessionId) return ERR_CROSS_SESSION;
    std::string firstText = kvr::oidText(*first), secondText = kvr::oidText(*second);
    if ((kind == Kind::Legal || kind == Kind::Pair) && firstText == secondText) return ERR_INVALID_PARAMETER;
    SessionMgr* mgr = SessionMgr::PeekSessionMgr();
    if (mgr == nullptr) return ERR_NOT_FOUND;
    // The lookup takes a non-const pointer, so it gets a copy and the caller's OID stays
    // untouched.
    OID_t key = *first;
    o.session = mgr->FindSession(&key, &o.lock);
    if (o.session == nullptr) return ERR_NOT_FOUND;
    sdd* source = o.session->FindObject(firstText);
    sdd* dest = o.session->FindObject(secondText);
    if (source == nullptr || dest == nullptr) return ERR_INVALID_PARAMETER;
    if (kind != Kind::Pair) {
        unsigned short type = 0;
        // An object without an ObjType is refused just like one of another type.
        if (!source->get("ObjType", &type) || type != TYPE_SWITCH) return ERR_INVALID_PARAMETER;
        if (!dest->get("ObjType", &type) || type != TYPE_SWITCH) return ERR_INVALID_PARAMETER;
    }
    if (kind != Kind::Delete) {
        void* handle = nullptr;
        if (GetCnxHdl(source, &handle) != 0) return ERR_NO_FABRIC;
        o.handle = static_cast<_CONX_DESCRIPTOR*>(handle);
    } else {
        o.handle = o.session->GetConxHandle();
    }
    sdd* fabric = o.session->FindFabricObject();
    unsigned short level = 0;
    if (fabric == nullptr || !fabric->get("fabVersion", &level)) return ERR_INVALID_PARAMETER;
    if (level == LEVEL_2_2) return ERR_NOT_SUPPORTED;
    auto const* s = static_cast<unsigned char const*>(source->get("WWN"));
    auto const* d = static_cast<unsigned char const*>(dest->get("WWN"));
    if (s == nullptr || d == nullptr) return ERR_INVALID_PARAMETER;
    // Copied into the opening, so later steps do not depend on the objects' own storage.
    std::memcpy(o.sourceWWN, s, 8);
    std::memcpy(o.destWWN, d, 8);
    o.source = source;
    return 0;
}

}  // namespace

extern "C" {

int GetLegalRouteTableEntries(OID_t* pSourceSwitch, OID_t* pDestSwitch, RouteTableEntries_t* pEntries) {
    return admincall::run("GetLegalRouteTableEntries", kSource, admincall::Trace::OnSuccess, [&] {
        Opening o;
        int rc = open(Kind::Legal, pSourceSwitch, pDestSwitch, o);
        if (rc != 0) return rc;
        // Tested after open(), so a bad switch OID is reported ahead of a missing result
        // structure.
        if (pEntries == nullptr) return ERR_INVALID_PARAMETER;
        void* reply = nullptr;
        rc = dscGetPaths(o.handle, o.sourceWWN, o.destWWN, &reply);
        if (rc != 0) {
            // A reply can be present even when the call failed, so it is released on this path
            // too.
            if (reply != nullptr) freeMemoryObject(reply);
            return errTranslation(rc);
        }
        // A count (at most eight) and that many port numbers.
        auto const* words = static_cast<int32_t const*>(reply);
        int count = words == nullptr ? 0 : words[0];
        if (count < 0) count = 0;
        if (count > 8) count = 8;
        // Eight bytes per port, so three ports take 24. An empty answer still gets eight bytes,
        // which keeps entries non-null on success.
        auto* entries = static_cast<unsigned char(*)[8]>(orvLibMemAlloc(count > 0 ? count * 8 : 8));
        if (entries == nullptr) {
            if (reply != nullptr) freeMemoryObject(reply);
            return ERR_NO_MEMORY;
        }
        // A port number outside 0 to 255 fits no port WWN (it would wrap
        // and name another port): the entry is left out and traced.
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            int32_t const port = words[1 + i];
            if (port < 0 || port > 255) {
                zelt::apiTrace(zelt::CAT_EXT_API, "Skipping ", "GetLegalRouteTableEntries", kSource, __LINE__, [port] {
                    return "port " + std::to_string(port) + " of the switch's answer left out";
                });
                continue;
            }
            // The index moves on only for ports that are kept, so the array has no gaps: answers
            // 4, 300, 7 fill entries 0 and 1, and the count is 2.
            portWWN(o.sourceWWN, static_cast<unsigned>(port), entries[kept++]);
        }
        if (reply != nullptr) freeMemoryObject(reply);
        // The result is written only on success, and the entries buffer then passes to the caller.
        pEntries->count = kept;
        pEntries->entries = entries;
        return 0;
    });
}

int SetRouteTableEntry(OID_t* pSourceSwitch, uint16_t inPort, OID_t* pDestSwitch, uint16_t outPort) {
    return admincall::run("SetRouteTableEntry", kSource, admincall::Trace::OnSuccess, [&] {
        Opening o;
        int rc = open(Kind::Set, pSourceSwitch, pDestSwitch, o);
        if (rc != 0) return rc;
        // A port WWN holds eight bits of port number: a larger number would
        // name another port.
        if (inPort > 255 || outPort > 255) return ERR_INVALID_PARAMETER;
        unsigned char in[8], out[8];
        portWWN(o.sourceWWN, inPort, in);
        // Both ports belong to the source switch; the destination is named only by its switch WWN.
        portWWN(o.sourceWWN, outPort, out);
        // Every switch failure becomes -18 here, whereas the route query translates the switch's
        // code.
        return dscSetStaticRoute(o.handle, in, out, o.destWWN) == 0 ? 0 : ERR_BAD_ROUTE;
    });
}

int DeleteRouteTableEntry(OID_t* pSourceSwitch, uint16_t inPort, OID_t* pDestSwitch) {
    // Not traced; refused before initialisation like the others.
    return admincall::run("DeleteRouteTableEntry", kSource, admincall::Trace::None, [&] {
        Opening o;
        int rc = open(Kind::Delete, pSourceSwitch, pDestSwitch, o);
        if (rc != 0) return rc;
        if (inPort > 255) return ERR_INVALID_PARAMETER;
        unsigned char in[8];
        portWWN(o.sourceWWN, inPort, in);
        if (o.handle == nullptr) return ERR_BAD_ROUTE;
        return deleteStaticRoute(o.handle, in, o.destWWN) == 0 ? 0 : ERR_BAD_ROUTE;
    });
}

int PortPairToRouteOID(OID_t* pSourceNPort, OID_t* pDestNPort, OID_t* pRouteOut) {
    return admincall::run("PortPairToRouteOID", kSource, admincall::Trace::OnSuccess, [&] {
        if (pRouteOut == nullptr) return ERR_INVALID_PARAMETER;
        Opening o;
        int rc = open(Kind::Pair, pSourceNPort, pDestNPort, o);
        if (rc != 0) return rc;
        unsigned char key[8];
        // The key comes from the counter and not from the two ports, so asking again for the same
        // pair uses a new key.
        LongToWWN(routeCounter.fetch_add(1), key);
        sdd* route = o.session->CreateObject(TYPE_ROUTE, key);
        if (route == nullptr) return ERR_INVALID_PARAMETER;
        // An object that already has a version object keeps it.
        if (route->getVerObj() == nullptr) route->setVerObj(new Route_2_3(o.session));
        std::string oid;
        route->get("OID", oid);
        OID_t made = {};
        // The zeroed struct and the size less one guarantee a terminated string.
        std::strncpy(made.oid, oid.c_str(), sizeof made.oid - 1);
        made.sessionId = pSourceNPort->sessionId;
        *pRouteOut = made;
        route->add("sourceWWN", WWNAddress(o.sourceWWN).toString());
        route->add("destWWN", WWNAddress(o.destWWN).toString());
        route->add("HDL", static_cast<void*>(o.handle));
        ObjTypeGeneric* record = nullptr;
        // Run as a test of the route: the record is thrown away whatever the outcome, and only the
        // return code decides whether the object stays.
        rc = route->getVerObj()->BuildObject(made, &record);
        if (record != nullptr) orvFreeObject(record);
        if (rc == 0) return 0;
        // A route that cannot be followed is no object of the session: the
        // one made for it goes again (the counter's value stays taken).
        o.session->DeleteObject(oid);
        return ERR_INVALID_PARAMETER;
    });
}

}  // extern "C"
