/*
 * Reads the links between a fabric's switches, stores them as link objects and builds their
 * records. readTopology fills two lists of raw pointers, by RPC first and from the switch's web
 * pages if that fails; resolveEnds and linkText then turn each report into an ordered pair of ends
 * and an identifier. buildTopology uses this to replace the fabric's whole link set, while
 * BuildObject goes through refreshLink to renew a single link that must already be in the session.
 * Both paths read the topology from the switch again, and a Topology holder frees the lists
 * however they end.
 */
#include "zelt/objects/ISL_NG_1.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "adapters/http/HTTPConnection.h"
#include "foundation/APIException.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "topology/ZIRE_Topology.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const unsigned short TYPE_ISL = ORV_OBJTYPE_ISL;
const int ERR_NO_FABRIC = -12;
const int ERR_HTTP_FAILURE = -90;
const int ERR_INVALID_SESSION = -222;
// A result, not a failure: buildTopology answers it with 0 and an empty link set. refreshLink,
// though, treats it like any nonzero code, since the link asked for cannot exist then.
const int SUCCESS_NO_ISL = 500;
const int WEB_PAGES_FAILED = 1;

// The two topology lists of one read, cleaned whichever way the read ends.
struct Topology {
    // The lists own what their raw pointers refer to; clearing a list without cleaning it first
    // would leak the elements.
    std::list<ZIRE_ISL*> isls;
    std::list<ZIRE_Switch*> switches;
    Topology() = default;
    Topology(Topology const&) = delete;
    Topology& operator=(Topology const&) = delete;
    ~Topology() { clean(); }
    void clean() {
        IslUtil::cleanIslList(&isls);
        IslUtil::cleanSwitchList(&switches);
    }
    void empty() {
        clean();
        isls.clear();
        switches.clear();
    }
};

// A link report's two ends in their canonical order.
struct Ends {
    __wwn first;
    __wwn second;
    int firstPort;
    int secondPort;
};

// Resolves the report's domains to switches: true when exactly two matches
// (one switch may match both domains), with the ends in canonical order.
// False too for a port number the link's identifier cannot hold (its 16
// bits would wrap and name another link): the report names no link.
bool resolveEnds(ZIRE_ISL const& isl, std::list<ZIRE_Switch*> const& switches, Ends& ends) {
    // 65535 still passes, while 65536 would wrap to port 0.
    for (int port : {isl.srcPort, isl.dstPort})
        if (port < 0 || port > 0xffff) return false;
    unsigned char a[8] = {0}, b[8] = {0};
    // Counted over both domains: a link from domain 1 to domain 2 finds one switch for each, which
    // makes 2. If one end is unknown the count stays at 1, and if a further switch shares a domain
    // it reaches 3; both reports are dropped.
    int matches = 0;
    for (ZIRE_Switch const* s : switches) {
        if (s == nullptr) continue;
        if (s->domainId == isl.srcDomain) {
            std::memcpy(a, s->wwn, 8);
            ++matches;
        }
        if (s->domainId == isl.dstDomain) {
            std::memcpy(b, s->wwn, 8);
            ++matches;
        }
    }
    if (matches != 2) return false;
    // Say a ends in 05 with port 3 and b ends in 02 with port 7: the result is 02 port 7, then 05
    // port 3. The report from the other side has a and b exchanged, takes the else branch and
    // gives the same order. Equal WWNs come here too.
    if (std::memcmp(a, b, 8) >= 0) {
        ends.first = toWWN(b);
        ends.firstPort = isl.dstPort;
        ends.second = toWWN(a);
        ends.secondPort = isl.srcPort;
    } else {
        ends.first = toWWN(a);
        ends.firstPort = isl.srcPort;
        ends.second = toWWN(b);
        ends.secondPort = isl.dstPort;
    }
    return true;
}

// The casts lose nothing because resolveEnds has already limited both ports to 16 bits.
std::string linkText(Ends const& e) {
    std::string text;
    WWNUtil::keyFromTypeWWN2(TYPE_ISL, e.first, static_cast<unsigned short>(e.firstPort), e.second,
                             static_cast<unsigned short>(e.secondPort), text);
    return text;
}

// Value of one hexadecimal digit in either letter case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The two switch WWNs after the type of a link identifier; false when the
// text is too short or not hexadecimal there.
bool switchesOf(std::string const& text, unsigned char (&first)[8], unsigned char (&second)[8]) {
    // 36 characters are 4 for the type and 16 for each WWN. The ports that follow are not
    // examined.
    if (text.size() < 36) return false;
    for (size_t i = 0; i < 36; ++i)
        if (hexDigit(text[i]) < 0) return false;
    for (size_t i = 0; i < 8; ++i) {
        // The first WWN fills positions 4 to 19 and the second 20 to 35, two digits a byte: "1a"
        // gives 1 * 16 + 10 = 26. The digits were all checked above, so no -1 gets in here.
        first[i] = static_cast<unsigned char>(hexDigit(text[4 + 2 * i]) * 16 + hexDigit(text[5 + 2 * i]));
        second[i] = static_cast<unsigned char>(hexDigit(text[20 + 2 * i]) * 16 + hexDigit(text[21 + 2 * i]));
    }
    return true;
}

// A switch's port list, released when it goes.
struct PortList {
    void* block = nullptr;
    PortList() = default;
    PortList(PortList const&) = delete;
    PortList& operator=(PortList const&) = delete;
    ~PortList() {
        if (block != nullptr) freeMemoryObject(block);
    }
    // Meant for one read per holder, as the destructor frees just the block held at the end.
    int read(_CONX_DESCRIPTOR* handle, unsigned char* wwn) { return dscGetPortList(handle, wwn, &block); }
    int count() const {
        TnxListHead const* head = static_cast<TnxListHead const*>(block);
        if (head == nullptr || head->elements == nullptr || head->count < 0) return 0;
        return head->count;
    }
    // The port identifier of the port of that number ("0001" + its WWN).
    std::string portText(int port) const {
        // The port number serves directly as the index into the list and is not checked, so the
        // caller must compare it with count() first.
        DscIEElement const* entries = static_cast<DscIEElement const*>(static_cast<TnxListHead const*>(block)->elements);
        std::string text;
        WWNUtil::keyFromTypeWWN(TYPE_PORT, toWWN(entries[port].name), text);
        return text;
    }
};

// Gives a borrowed connection back to the handle when it goes.
template <class C>
struct Lent {
    C* conn;
    _CONX_DESCRIPTOR* handle;
    ~Lent() { ConxUtil::returnAnyConn(conn, handle); }
};

// Refreshes the attributes of the link object of that identifier: false
// when the link cannot be found, read or is no longer reported.
bool refreshLink(Session* session, std::string const& text) {
    if (session == nullptr) return false;
    sdd* link = session->FindObject(text.c_str());
    if (link == nullptr) return false;
    sdd* fabric = session->FindFabricObject();
    if (fabric == nullptr) return false;
    void* stored = nullptr;
    if (!fabric->get("HDL", &stored) || stored == nullptr) return false;
    _CONX_DESCRIPTOR* handle = static_cast<_CONX_DESCRIPTOR*>(stored);
    unsigned char firstWWN[8], secondWWN[8];
    if (!switchesOf(text, firstWWN, secondWWN)) return false;

    // Both switches must answer before the topology is read; if either fails, BuildObject reports
    // the link as a bad object.
    PortList firstPorts, secondPorts;
    if (firstPorts.read(handle, firstWWN) != 0 || secondPorts.read(handle, secondWWN) != 0) return false;

    Topology topology;
    if (ISL_NG_1::readTopology(session, topology.isls, topology.switches) != 0) return false;
    for (ZIRE_ISL const* isl : topology.isls) {
        Ends ends;
        if (isl == nullptr || !resolveEnds(*isl, topology.switches, ends)) continue;
        std::string built = linkText(ends);
        // Compares only as many characters as the built identifier has, so further text after it
        // in the requested one does no harm.
        if (text.compare(0, built.size(), built) != 0) continue;
        // A port beyond its switch's list leaves both port identifiers as they were stored before;
        // cost, count and type are still renewed.
        if (ends.firstPort >= 0 && ends.firstPort < firstPorts.count() && ends.secondPort >= 0 &&
            ends.secondPort < secondPorts.count()) {
            link->add("SwitchPort1", firstPorts.portText(ends.firstPort));
            link->add("SwitchPort2", secondPorts.portText(ends.secondPort));
        }
        link->add("ISLLinkCost", static_cast<uint32_t>(isl->linkAttr1));
        link->add("ISLLinkCount", static_cast<uint32_t>(isl->linkAttr2));
        link->add("ISLLinkType", static_cast<uint32_t>(isl->linkAttr3));
        return true;
    }
    return false;
}

// A missing attribute gives 0, and a larger value keeps its low half: 0x12345 becomes 0x2345.
uint16_t low16(sdd* object, char const* key) {
    uint32_t value = 0;
    object->get(key, &value);
    return static_cast<uint16_t>(value & 0xffff);
}

}  // namespace

int IslUtil::cleanIslList(std::list<ZIRE_ISL*>* isls) {
    if (isls == nullptr) return 0;
    for (ZIRE_ISL*& isl : *isls) {
        // The loop variable is a reference, so the null lands in the list itself and cleaning the
        // same list twice deletes nothing twice.
        delete isl;
        isl = nullptr;
    }
    return 0;
}

int IslUtil::cleanSwitchList(std::list<ZIRE_Switch*>* switches) {
    if (switches == nullptr) return 0;
    for (ZIRE_Switch*& sw : *switches) {
        delete sw;
        sw = nullptr;
    }
    return 0;
}

int ISL_NG_1::readTopology(Session* session, std::list<ZIRE_ISL*>& isls, std::list<ZIRE_Switch*>& switches) {
    if (session == nullptr) return ERR_NOT_FOUND;
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    // Declared outside the block so that the RPC connection is already given back when the web
    // pages are tried.
    bool rpcDone = false;
    {
        Fabric_Connection_Impl_RPC* rpc = ConxUtil::getPrimaryRPCConn(handle);
        if (rpc == nullptr) return ERR_CONX_FAILED;
        Lent<Fabric_Connection_Impl_RPC> lent{rpc, handle};
        ZIRE_Topology reader;
        // Switches are read first because fewer than two of them settle the matter without a link
        // read. If either read fails, control falls through to the web pages.
        if (reader.SetRPCConnection(rpc) == 0 && reader.GetAllSwitchesRPC(&switches) == 0) {
            if (switches.size() < 2) return SUCCESS_NO_ISL;
            rpcDone = reader.GetAllISLsRPC(&isls) == 0;
        }
    }
    if (rpcDone) return 0;

    // The switch's web pages, from empty lists.
    IslUtil::cleanIslList(&isls);
    IslUtil::cleanSwitchList(&switches);
    isls.clear();
    switches.clear();
    sdd* fabric = session->FindFabricObject();
    if (fabric == nullptr) return ERR_NOT_FOUND;
    void* stored = nullptr;
    if (!fabric->get("HDL", &stored) || stored == nullptr) return ERR_NOT_FOUND;
    _CONX_DESCRIPTOR* webHandle = static_cast<_CONX_DESCRIPTOR*>(stored);
    Fabric_Connection_Ifc* web = nullptr;
    // Only this call's exception becomes -90; one thrown while getting the RPC connection goes on
    // to the caller.
    try {
        web = ConxUtil::getHTTPConn(webHandle);
    } catch (APIException const&) {
        return ERR_HTTP_FAILURE;
    }
    // Set up before the cast, so a connection that turns out not to be HTTP is given back as well.
    Lent<Fabric_Connection_Ifc> lent{web, webHandle};
    HTTPConnection* pages = dynamic_cast<HTTPConnection*>(web);
    if (pages == nullptr) return ERR_HTTP_FAILURE;
    ZIRE_Topology reader;
    // Each step runs only if the one before succeeded. The order is the reverse of the RPC path,
    // links before switches, and there is no test for fewer than two switches.
    bool ok = reader.SetHTTPConnection(pages) == 0;
    ok = ok && reader.GetAllISLsHTTP(&isls) == 0;
    ok = ok && reader.GetALLSwitchesHTTP(&switches) == 0;
    return ok ? 0 : WEB_PAGES_FAILED;
}

int ISL_NG_1::buildTopology(Session* session) {
    if (session == nullptr || session->IsClosed()) return ERR_INVALID_SESSION;
    try {
        // Lives inside the try block, so its lists are freed before a handler turns an exception
        // into a code.
        Topology topology;
        int rc = readTopology(session, topology.isls, topology.switches);
        if (rc == SUCCESS_NO_ISL) {
            sdd* fabric = session->FindFabricObject();
            if (fabric != nullptr) fabric->clearSet("setISLSet");
            return 0;
        }
        // Returns before the set is cleared, so after a failed read the fabric keeps the links it
        // had.
        if (rc != 0) return rc;
        sdd* fabric = session->FindFabricObject();
        if (fabric == nullptr) return ERR_NO_FABRIC;
        fabric->clearSet("setISLSet");
        for (ZIRE_ISL const* isl : topology.isls) {
            Ends ends;
            if (isl == nullptr || !resolveEnds(*isl, topology.switches, ends)) continue;
            sdd* link = session->CreateObject(TYPE_ISL, ends.first.bytes, static_cast<unsigned short>(ends.firstPort),
                                              ends.second.bytes, static_cast<unsigned short>(ends.secondPort));
            if (link == nullptr) return ERR_NO_MEMORY;
            // An object that already has a level object, for instance from the report of the
            // link's other end, keeps it.
            if (link->getVerObj() == nullptr) link->setVerObj(new ISL_NG_1(session));
            fabric->addSet("setISLSet", link);
            link->addSet("setParent", fabric);
        }
        return 0;
    } catch (APIException const& e) {
        // A closed session's connection is gone: its exception carries -222.
        return static_cast<int>(e.getCode());
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return ERR_CONX_FAILED;
    }
}

int ISL_NG_1::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text = kvr::oidText(oid);
    if (FindObject(text) == nullptr) return ERR_BAD_OBJECT;
    // Zeroed first so that no stray bytes remain around the text set next.
    OID_t owner;
    std::memset(&owner, 0, sizeof owner);
    kvr::setOid(owner, GetSession()->GetFabricOIDText(), oid.sessionId);
    return BuildObject(&owner, &oid, out);
}

int ISL_NG_1::BuildObject(OID_t* owner, OID_t* oid, ObjTypeGeneric** out) {
    if (owner == nullptr || oid == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text = kvr::oidText(*oid);
    try {
        // Asks the switches, so it can be slow and can throw; an APIException becomes its own code
        // here.
        if (!refreshLink(GetSession(), text)) return ERR_BAD_OBJECT;
    } catch (APIException const& e) {
        return static_cast<int>(e.getCode());
    }
    sdd* link = FindObject(text);
    if (link == nullptr) return ERR_BAD_OBJECT;

    // No return stands between a successful allocation and handing the record to *out; one added
    // there would have to free r first.
    auto* r = static_cast<ObjTypeISL*>(orvLibMemAlloc(sizeof(ObjTypeISL)));
    if (r == nullptr) return ERR_NO_MEMORY;
    r->objType = ORV_OBJTYPE_ISL;
    kvr::setOid(r->oid, text, oid->sessionId);
    std::string port;
    if (link->get("SwitchPort1", port)) kvr::setOid(r->SwitchPort1, port, oid->sessionId);
    port.clear();
    if (link->get("SwitchPort2", port)) kvr::setOid(r->SwitchPort2, port, oid->sessionId);
    std::string ownerText = kvr::oidText(*owner);
    // Building the record also changes the link object, which takes over the owner as its
    // "OwnerOID" and parent.
    link->add("OwnerOID", ownerText);
    kvr::setOid(r->Owner, ownerText, oid->sessionId);
    link->addSet("setParent", ownerText);
    r->ISLLinkType = low16(link, "ISLLinkType");
    r->ISLLinkCost = low16(link, "ISLLinkCost");
    r->ISLLinkCount = low16(link, "ISLLinkCount");
    *out = reinterpret_cast<ObjTypeGeneric*>(r);
    return 0;
}
