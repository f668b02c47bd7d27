// N-port records: the name server's entry of the port, its node and the
// switch port it is attached to; from the 22600 level whether it sits on a
// loop, at 33000 its error counters, adapter and FICON records.
#include <cstring>
#include <string>

#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortStatsElements.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;
using namespace nodecodes;

namespace {

// A name-server entry handed out by the session, freed when it was a fresh one.
class HeldEntry {
public:
    HeldEntry() = default;
    HeldEntry(HeldEntry const&) = delete;
    HeldEntry& operator=(HeldEntry const&) = delete;
    // Frees the entry only when the session marked it as the caller's to free. Copying is deleted
    // above because two holders would free the same entry twice.
    ~HeldEntry() {
        if (entry != nullptr && mustFree != 0) freeMemoryObject(entry);
    }
    snsEntry* entry = nullptr;
    int mustFree = 0;
};

// A negative count is taken as none; converted directly it would become a huge list length.
uint32_t countOf(int value) { return value > 0 ? static_cast<uint32_t>(value) : 0; }

}  // namespace

int NPort_2_2::CopyAttchPortAttr(ObjTypeNPort* record, snsEntry* entry) {
    record->objType = TYPE_NPORT;
    std::memcpy(record->WWN, entry->portName, sizeof record->WWN);
    record->PortId = entry->portId;
    record->PortType = nportTypeOf(entry->portType);
    // Keeps the low 8 bits, all the record's field can hold: 0x108 becomes 0x08.
    record->ClassOfService = static_cast<uint8_t>(entry->classOfService & 0xff);
    std::memcpy(record->FC4Protocol, entry->fc4Types, sizeof record->FC4Protocol);
    // The length word is the switch's: the name is read within its field.
    size_t length = entry->symPortNameLen < sizeof entry->symPortName ? entry->symPortNameLen
                                                                        : sizeof entry->symPortName;
    copyText(record->PortSymbolicName, entry->symPortName, length);
    return 0;
}

// Builds the part of the record that the levels share. The two counts only set how much room the
// RNID and RLIR lists get; their entries stay zero here and NPort_3_0 fills them. The caller's
// pointer is set in the last step, so on each failure it is null while the block and the held
// entry are freed by their destructors.
int NPort_2_2::buildNPortRecord(OID_t const& oid, ObjTypeGeneric** out, uint32_t rnidCount, uint32_t rlirCount) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    NamedObject named;
    int rc = findNamed(*this, oid, ERR_INVALID_NPORT, named);
    if (rc != 0) return rc;
    std::string const& text = named.text;
    sdd* nport = named.object;

    HeldEntry held;
    rc = GetSession()->hnsGetAllByPortName(named.wwn, &held.entry, &held.mustFree);
    if (rc != 0) return errTranslation(rc);
    if (held.entry == nullptr) return ERR_NOT_FOUND;
    snsEntry* entry = held.entry;

    kvr::RecordBlock block;
    size_t const fixed = block.reserve(sizeof(ObjTypeNPort));
    // Room for the one attached port and an ending entry of zeros.
    size_t const attached = block.reserve(2 * sizeof(OID_t));
    // The count is widened before 1 is added, so where size_t has 64 bits the largest 32-bit count
    // does not wrap to 0.
    size_t const rnid = block.reserve((static_cast<size_t>(rnidCount) + 1) * sizeof(OID_t));
    size_t const rlir = block.reserve((static_cast<size_t>(rlirCount) + 1) * sizeof(OID_t));
    if (!block.allocate()) return ERR_NO_MEMORY;
    ObjTypeNPort* r = block.at<ObjTypeNPort>(fixed);
    rc = CopyAttchPortAttr(r, entry);
    if (rc != 0) return rc;
    uint32_t const sid = GetSessionID();
    kvr::setOid(r->oid, text, sid);

    // Links the port into its node's set and enters the node as the record's owner. Without a node
    // object Owner stays empty, and bindOwnerLevel then has nothing to do.
    sdd* node = CreateObject(TYPE_NODE, toWWN(entry->nodeName));
    if (node != nullptr) {
        node->addSet("setPorts", nport);
        std::string owner;
        if (node->get("OID", owner)) kvr::setOid(r->Owner, owner, sid);
    }

    r->AttchPort = block.at<OID_t>(attached);
    r->ELSNodeRNID = block.at<OID_t>(rnid);
    r->ELSRLIR = block.at<OID_t>(rlir);
    // The switch port from the entry; an entry without one (all zeros) names
    // no port, and the port discovery linked is taken instead.
    std::string port;
    if (!isZeroWWN(entry->fabricPortName))
        WWNUtil::keyFromTypeWWN(TYPE_PORT, toWWN(entry->fabricPortName), port);
    else
        port = firstSetMember(nport, "setAttchPort");
    kvr::setOid(r->AttchPort[0], port, sid);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// This level has no RNID or RLIR entries: with counts of 0 each list is just its ending entry of
// zeros.
int NPort_2_2::BuildNodePortObject(OID_t oid, ObjTypeGeneric** out) { return buildNPortRecord(oid, out, 0, 0); }

// Gives the node named as the record's owner an element of the class NodeLevel, unless one is
// bound already. It reads the owner from the finished record, so it has to run after the build.
template <class NodeLevel>
void NPort_2_2::bindOwnerLevel(ObjTypeGeneric* record) {
    if (record == nullptr) return;
    std::string owner = kvr::oidText(reinterpret_cast<ObjTypeNPort*>(record)->Owner);
    if (owner.empty()) return;
    sdd* node = FindObject(owner);
    if (node != nullptr) bindIfNone<NodeLevel>(node, GetSession(), GetLevel());
}

int NPort_2_2::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    int rc = BuildNodePortObject(oid, out);
    if (rc != 0) return rc;
    bindOwnerLevel<Node_2_2>(*out);
    return 0;
}

int NPort_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    int rc = NPort_2_2::BuildNodePortObject(oid, out);
    if (rc != 0) return rc;
    bindOwnerLevel<Node_2_3>(*out);
    return 0;
}

int NPort_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    sdd* nport = FindObject(kvr::oidText(oid).c_str());
    if (nport == nullptr) return ERR_INVALID_NPORT;
    unsigned short portType = 0;
    // The port type and the connection handle are obtained before the record is built, so a
    // failure of either has no record to free.
    if (!nport->get("PortType", &portType)) return ERR_INVALID_NPORT;
    void* handle = nullptr;
    int rc = GetCnxHdl(nport, &handle);
    if (rc != 0) return rc;
    rc = BuildNodePortObject(oid, out);
    if (rc != 0) return errTranslation(rc);
    bindOwnerLevel<Node_2_0>(*out);
    if (*out == nullptr) return ERR_BAD_OBJECT;
    ObjTypeNPort* r = reinterpret_cast<ObjTypeNPort*>(*out);
    r->VersionMark = 3;
    // The starting value, replaced by PORT_DEVICE_LOOP only when the switch's reply marks this
    // port's loop address.
    r->PortDeviceType = PORT_DEVICE_FABRIC;
    if (portType == NPORT_TYPE_N) return 0;  // an N_Port is on no loop: the switch is not asked
    ms_gflport_msg* loop = nullptr;
    // A failed query is no failure of the build: the record is still returned, with the device
    // type set above.
    if (flportGetInfo(static_cast<_CONX_DESCRIPTOR*>(handle), r->PortId, &loop) == 0 && loop != nullptr) {
        if (loopBitmapMarks(reinterpret_cast<unsigned char const*>(loop), sizeof *loop, r->PortId))
            r->PortDeviceType = PORT_DEVICE_LOOP;
    }
    // Stands outside the success branch so that a reply delivered along with a failure code is
    // freed too.
    if (loop != nullptr) freeMemoryObject(loop);
    return 0;
}

int NPort_3_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    int rc = NPort_2_0::BuildObject(oid, out);
    if (rc != 0) return rc;
    // Replaces the 3 that NPort_2_0::BuildObject has written.
    reinterpret_cast<ObjTypeNPort*>(*out)->VersionMark = 7;
    return 0;
}

// Counts the FICON entries first, because the block must be sized before it is allocated, then has
// the shared record built and adds the error counters, adapter and FICON data to it.
int NPort_3_0::BuildNodePortObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    Session* session = GetSession();
    if (session == nullptr) return ERR_INVALID_NPORT;
    FICONManager* ficon = FICONManager::instance();
    // This build's own counts size and bound its lists.
    uint32_t const rlirCount = countOf(ficon->getNumberOfRLIR(session, oid));
    uint32_t const rnidCount = countOf(ficon->getNumberOfRNID(session, oid));
    // The members only receive a copy. A switch call can give up the session lock, and another
    // build in this element may then change them, so the rest of this build uses the locals.
    m_rlirCount = rlirCount;
    m_rnidCount = rnidCount;
    int rc = buildNPortRecord(oid, out, rnidCount, rlirCount);
    if (rc != 0) return rc;

    // From here on the caller's pointer holds a finished record. A failure has to free it and
    // reset the pointer, so that no record comes with an error code.
    auto fail = [out](int code) {
        orvFreeObject(*out);
        *out = nullptr;
        return code;
    };
    sdd* nport = FindObject(kvr::oidText(oid).c_str());
    if (nport == nullptr) return fail(ERR_INVALID_NPORT);
    void* handle = nullptr;
    rc = GetCnxHdl(nport, &handle);
    if (rc != 0) return fail(rc);

    ObjTypeNPort* r = reinterpret_cast<ObjTypeNPort*>(*out);
    uint32_t const sid = GetSessionID();
    // The error-counter object is created with the port's own WWN and hangs below the port.
    // Binding an element to it lets its record be built later.
    sdd* errors = CreateObject(TYPE_PORT_ERRORS, toWWN(r->WWN));
    if (errors != nullptr) {
        errors->addSet("setParent", nport);
        std::string errorsOid;
        if (errors->get("OID", errorsOid)) kvr::setOid(r->PortErrors, errorsOid, sid);
        bindIfNone<PortErrors_2_3>(errors, session, GetLevel());
    }

    // The results of this call and of those below are not looked at, so they cannot make the build
    // fail.
    FDMIManager::instance()->getHBAInfo(session, oid, r);
    ficon->getLIRROid(session, oid, r->ELSLIRR);
    if (rnidCount >= 1) {
        OID_t* list = r->ELSNodeRNID;
        // The count must be the one the block was sized with: the list has room for rnidCount
        // entries and the ending one of zeros. The same holds for rlirCount below.
        ficon->getRNIDOidSet(session, oid, static_cast<int>(rnidCount), list);
    }
    if (rlirCount >= 1) {
        OID_t* list = r->ELSRLIR;
        ficon->getRLIROidSet(session, oid, static_cast<int>(rlirCount), list);
    }
    return 0;
}
