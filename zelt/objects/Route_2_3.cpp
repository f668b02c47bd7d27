/*
 * Builds the record of a route. The two end WWNs held by the route object lead to the switch ports
 * they are attached to, the switch is asked for the hops between those ports, and each hop is
 * turned back into a port identifier. A hop names its switch by domain id only, so the switches of
 * the element list are asked for theirs until one matches. The session's lock is taken before the
 * first lookup and given back on return. The record is allocated last, once the number of ports is
 * known, so a failure leaves the caller's pointer null.
 */
#include "zelt/objects/Route_2_3.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "foundation/ApiTrace.h"
#include "foundation/AttributeUtil.h"
#include "foundation/ObjID.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/session/Session.h"

namespace {

char const* const kSource = "orvaneacc/zelt/routes";
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NO_FABRIC = -12;
const int ERR_BAD_ROUTE = -18;
const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_ROUTE = 17;
const unsigned short TYPE_NPORT = 26;
const uint32_t ELEMENT_SWITCH = 1;

// Owns one reply of the switch calls and frees it when the scope ends, early returns included.
// Copying is deleted because two owners would free the same memory twice.
struct Block {
    void* p = nullptr;
    Block() = default;
    Block(Block const&) = delete;
    Block& operator=(Block const&) = delete;
    ~Block() {
        if (p != nullptr) freeMemoryObject(p);
    }
};

// A WWN kept in colon form ("xx:...:xx"); false for any other text.
bool parseWWN(std::string const& text, unsigned char wwn[8]) {
    // Eight pairs of digits and seven colons make 8 * 2 + 7 = 23 characters, with the colons at
    // places 2, 5 and so on up to 20.
    if (text.size() != 23) return false;
    for (size_t at : {2, 5, 8, 11, 14, 17, 20})
        if (text[at] != ':') return false;
    __wwn w;
    unPrettyWWN(text.c_str(), &w);
    std::memcpy(wwn, w.bytes, 8);
    return true;
}

// The switch port an N-port is attached to: its WWN from its identifier.
int attachedPort(Session* session, unsigned char const nport[8], unsigned char port[8]) {
    char text[24] = {};
    OIDUtil::writeTypeAndWWN(text, TYPE_NPORT, nport);
    std::string key = text;
    sdd* object = session->FindObject(key);
    if (object == nullptr) return ERR_BAD_ROUTE;
    std::list<std::string> attached;
    // Only the first attached port is used. A missing or empty set ends like an unknown N-port,
    // with -18.
    if (!object->setGetAll("setAttchPort", attached) || attached.empty()) return ERR_BAD_ROUTE;
    OID_t oid = {};
    // The structure starts zeroed and its last byte is held back, so the text stays terminated
    // even when it fills the field.
    std::strncpy(oid.oid, attached.front().c_str(), sizeof oid.oid - 1);
    char bytes[8];
    WWNUtil::OIDtoWWN(oid, &bytes);
    std::memcpy(port, bytes, 8);
    return 0;
}

}  // namespace

int Route_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    Session* session = GetSession();
    if (session == nullptr) return ERR_BAD_ROUTE;
    session->LockSession();
    // Declared right after the lock is taken, so each return below gives it back. The reply blocks
    // are declared later and therefore freed before the unlock.
    struct Unlock {
        Session* s;
        ~Unlock() { s->UnlockSession(); }
    } unlock{session};

    std::string key = kvr::oidText(oid);
    sdd* route = session->FindObject(key);
    if (route == nullptr) return ERR_BAD_ROUTE;
    std::string sourceText, destText;
    unsigned char source[8], dest[8];
    if (!route->get("sourceWWN", sourceText) || !parseWWN(sourceText, source)) return ERR_BAD_ROUTE;
    if (!route->get("destWWN", destText) || !parseWWN(destText, dest)) return ERR_BAD_ROUTE;
    void* stored = nullptr;
    if (!route->get("HDL", &stored) || stored == nullptr) return ERR_NO_FABRIC;
    auto* handle = static_cast<_CONX_DESCRIPTOR*>(stored);

    unsigned char sourcePort[8], destPort[8];
    int rc = attachedPort(session, source, sourcePort);
    // The second end is looked up only when the first succeeded, so the first failure is the code
    // returned.
    if (rc == 0) rc = attachedPort(session, dest, destPort);
    if (rc != 0) return rc;

    Block elements, hops;
    rc = dscGetIEList(handle, &elements.p);
    if (rc != 0) return errTranslation(rc);
    rc = dscGetRoute(handle, sourcePort, destPort, &hops.p);
    if (rc != 0) return errTranslation(rc);
    auto const* head = static_cast<TnxRoute18 const*>(hops.p);
    // No reply or a negative w1 leaves nothing to walk; a w1 of 3 gives 6 entries.
    int entries = head == nullptr || head->w1 < 0 ? 0 : 2 * head->w1;
    auto const* entry = static_cast<hop const*>(head == nullptr ? nullptr : head->elements);
    auto const* list = static_cast<TnxListHead const*>(elements.p);
    int elementCount = list == nullptr || list->elements == nullptr || list->count < 0 ? 0 : list->count;
    auto const* element = list == nullptr ? nullptr : static_cast<DscIEElement const*>(list->elements);

    std::vector<std::string> ports;
    for (int i = 0; i < entries; ++i) {
        // A hop port outside 0 to 255 fits no port WWN (it would wrap and
        // name another port, one the switch never named): the hop is left
        // out and traced.
        int32_t const hopPort = entry[i].v1;
        if (hopPort < 0 || hopPort > 255) {
            zelt::apiTrace(zelt::CAT_EXT_API, "Skipping ", "Route_2_3::BuildObject", kSource, __LINE__, [hopPort] {
                return "hop port " + std::to_string(hopPort) + " of the switch's answer left out";
            });
            continue;
        }
        // The switch of the hop's domain: domain ids are asked of each
        // switch of the element list in its order.
        for (int e = 0; e < elementCount; ++e) {
            if (element[e].type != ELEMENT_SWITCH) continue;
            unsigned char name[8];
            std::memcpy(name, element[e].name, 8);
            // A new block for each switch frees one reply before the next is asked for. Answers
            // are not kept between hops, so 6 entries and 4 switches can take 24 calls.
            Block domain;
            rc = dscGetDomainID(handle, name, &domain.p);
            if (rc != 0) return errTranslation(rc);
            uint32_t id = domain.p == nullptr ? 0 : *static_cast<uint32_t const*>(domain.p);
            if (static_cast<int>(id) != entry[i].v2) continue;  // each entry: port, domain id
            unsigned char portWWN[8];
            std::memcpy(portWWN, name, 8);
            // The port's WWN is the switch's with its first two bytes replaced: port 5 of
            // 10:00:aa:bb:cc:dd:ee:ff becomes 20:05:aa:bb:cc:dd:ee:ff.
            portWWN[0] = 0x20;
            portWWN[1] = static_cast<unsigned char>(hopPort);
            sdd* port = CreateObject(TYPE_PORT, *reinterpret_cast<__wwn*>(portWWN));
            std::string portOID;
            if (port == nullptr || !port->get("OID", portOID)) return ERR_INVALID_PARAMETER;
            ports.push_back(portOID);
            // The first switch with the hop's domain id wins. A hop that matches none adds no
            // port.
            break;
        }
    }

    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeRoute));
    // One entry more than there are ports: the loop below leaves the last one unwritten as the
    // list's end, so a route without ports still has a list.
    size_t list_ = block.reserve((ports.size() + 1) * sizeof(OID_t));
    if (!block.allocate()) return -2;
    auto* record = block.at<ObjTypeRoute>(fixed);
    auto* txPorts = block.at<OID_t>(list_);
    record->objType = TYPE_ROUTE;
    std::memcpy(record->oid.oid, oid.oid, sizeof record->oid.oid);
    record->oid.oid[sizeof record->oid.oid - 1] = '\0';
    record->oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
    for (size_t i = 0; i < ports.size(); ++i) {
        std::strncpy(txPorts[i].oid, ports[i].c_str(), sizeof txPorts[i].oid - 1);
        txPorts[i].sessionId = record->oid.sessionId;
    }
    record->TxPort = txPorts;
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}
