// Node records: the node's N-ports from the name server, its symbolic name,
// and at the higher levels its device and adapters.
#include "zelt/objects/NodeElements.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fdmi/FDMIManager.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;
using namespace nodecodes;

// ---- codes shared by the three families ------------------------------------------------

uint16_t nodecodes::nportTypeOf(unsigned code) {
    switch (code) {
    case 1: return NPORT_TYPE_N;
    case 2: return NPORT_TYPE_NL;
    default: return NPORT_TYPE_UNKNOWN;
    }
}

uint16_t nodecodes::deviceTypeOf(unsigned char firstInquiryByte) {
    // The low five bits are the SCSI peripheral device type; the upper three, the qualifier, are
    // masked off. A byte of 0x25 gives 5 and so DEVICE_TYPE_STORAGE.
    switch (firstInquiryByte & 0x1f) {
    case 0: case 1: case 4: case 5: case 7: return DEVICE_TYPE_STORAGE;
    case 8: case 12: case 13: return DEVICE_TYPE_CHANGER;
    default: return DEVICE_TYPE_OTHER;
    }
}

// Tests one bit of the loop bitmap, which starts at byte 20 of the reply with the highest bit
// first. Index 10 is found in byte 21 under the mask 0x20.
bool nodecodes::loopBitmapMarks(unsigned char const* reply, size_t size, uint32_t portId) {
    if (reply == nullptr) return false;
    int index = fcALPA2Index(portId & 0xff);
    // A negative index would turn into a huge number in this cast and be turned away by the size
    // check below.
    size_t byte = 20 + static_cast<size_t>(index) / 8;
    if (byte >= size) return false;
    return (reply[byte] & (0x80u >> (index % 8))) != 0;
}

// Collects the port identifiers up to and including the entry marked as last. For origin 1 the
// block's own size limits the walk as well, and a block that cannot be read gives no entries. For
// other origins nothing tells the length, so the list must contain an entry with 0x80 set in
// control.
std::vector<uint32_t> nodecodes::portIdsOf(snsPortIdList const* list, int origin) {
    std::vector<uint32_t> ids;
    if (list == nullptr) return ids;
    size_t count = SIZE_MAX;
    if (origin == 1) {
        int kind = 0;
        unsigned units = 0;
        count = tnxBlockInfo(list, &kind, &units) ? tnxBodySize(kind, units) / sizeof(snsPortIdList) : 0;
    }
    for (size_t i = 0; i < count; ++i) {
        // Added before the mark is tested, because the marked entry is itself a valid port.
        ids.push_back(list[i].portId);
        if ((list[i].control & 0x80) != 0) break;
    }
    return ids;
}

// Resolves an OID to its object, connection handle and WWN. The argument missing is the code
// answered when the object or its WWN is absent, so that node and port callers each report their
// own; a failure to get the handle is passed on unchanged.
int nodecodes::findNamed(SanElement& self, OID_t const& oid, int missing, NamedObject& into) {
    into.text = kvr::oidText(oid);
    into.object = self.FindObject(into.text);
    if (into.object == nullptr) return missing;
    int rc = GetCnxHdl(into.object, &into.handle);
    if (rc != 0) return rc;
    void const* stored = into.object->get("WWN");
    if (stored == nullptr) return missing;
    // Copied, so the caller's WWN does not depend on the attribute's storage during later calls.
    std::memcpy(into.wwn, stored, sizeof into.wwn);
    return 0;
}

namespace {

// The origin says how the list was allocated and so how it must be freed: 1 by the memory manager,
// 2 by malloc. Lists of other origins are left alone.
void releasePortIds(snsPortIdList* list, int origin) {
    if (list == nullptr) return;
    if (origin == 1)
        freeMemoryObject(list);
    else if (origin == 2)
        std::free(list);
}

}  // namespace

// ---- the node record --------------------------------------------------------------------

int Node_2_2::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    int rc = _BuildObject(oid, out);
    if (rc != 0) return rc;
    // On failure levelWork frees the record and resets the pointer itself, so nothing is left to
    // free here.
    return levelWork(oid, out, false);
}

int Node_2_2::_BuildObject(OID_t oid, ObjTypeGeneric** out) { return buildNodeRecord(oid, out, m_hbaCount); }

// Brings the node's port links up to date first and then builds the record from the links. The
// order matters: the port list can only be sized once new ports have been linked. The caller's
// pointer is set last and is null after a failure.
int Node_2_2::buildNodeRecord(OID_t const& oid, ObjTypeGeneric** out, uint32_t hbaCount) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    NamedObject named;
    int rc = findNamed(*this, oid, ERR_INVALID_NODE, named);
    if (rc != 0) return rc;
    std::string const& text = named.text;
    sdd* node = named.object;
    char* wwn = named.wwn;
    Session* session = GetSession();

    // The node's N-ports as the name server knows them now; a failed query
    // leaves the ports already linked.
    snsPortIdList* list = nullptr;
    int origin = 0;
    if (session->hnsGetPortIdByNodeName(wwn, &list, &origin) == 0) {
        std::vector<uint32_t> ids = portIdsOf(list, origin);
        // The identifiers have been copied out, so the list can go before the loop makes further
        // name-server calls.
        releasePortIds(list, origin);
        for (uint32_t id : ids) {
            char portName[8];
            // A port whose name cannot be had is passed over, and the others are still linked.
            if (session->hnsGetPortNameByPortId(id, portName) != 0) continue;
            sdd* nport = CreateObject(TYPE_NPORT, toWWN(portName));
            if (nport == nullptr) continue;
            nport->addSet("setParent", node);
            node->addSet("setPorts", nport);
        }
    } else {
        releasePortIds(list, origin);
    }

    std::vector<std::string> ports;
    // Reads the whole set, which holds ports linked earlier as well as those just added; nothing
    // is taken out of it here.
    node->setGetAll("setPorts", ports);
    uint32_t const sid = GetSessionID();
    kvr::RecordBlock block;
    size_t const fixed = block.reserve(sizeof(ObjTypeNode));
    size_t const portList = block.reserve((ports.size() + 1) * sizeof(OID_t));
    // Only room is made here: the entries stay zero until Node_3_0::BuildObject fills them.
    size_t const hbaList = block.reserve((static_cast<size_t>(hbaCount) + 1) * sizeof(OID_t));
    if (!block.allocate()) return ERR_NO_MEMORY;
    ObjTypeNode* r = block.at<ObjTypeNode>(fixed);
    r->objType = TYPE_NODE;
    kvr::setOid(r->oid, text, sid);
    std::memcpy(r->WWN, wwn, sizeof r->WWN);
    r->Attached = 1;
    r->Device.sessionId = sid;

    snameEntry name;
    std::memset(&name, 0, sizeof name);
    rc = session->hnsGetSymbolicNodeNameByNodeName(wwn, &name);
    if (rc == ERR_NOT_FOUND) {
        // Not in the name-server table of a walk: the record keeps an empty name.
        name.length = 0;
    } else if (rc != 0) {
        return errTranslation(rc);
    }
    // The length is limited to the name field, so the copy does not read beyond it.
    size_t nameLength = name.length < sizeof name.name ? name.length : sizeof name.name;
    copyText(r->NodeSymbolicName, name.name, nameLength);

    r->Ports = block.at<OID_t>(portList);
    r->HBA = block.at<OID_t>(hbaList);
    kvr::fillOids(r->Ports, ports, sid);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// Prepares the objects the record names: each linked port without an element gets one with the
// node's level, so that its record can be built next. With withDevice the device object is created
// from the node's WWN, linked both ways and entered in the record.
int Node_2_2::levelWork(OID_t const& oid, ObjTypeGeneric** out, bool withDevice) {
    std::string text = kvr::oidText(oid);
    sdd* node = FindObject(text);
    if (node == nullptr) {
        // The record was already handed to the caller's pointer, so this failure has to free it
        // and reset the pointer.
        orvFreeObject(*out);
        *out = nullptr;
        return ERR_INVALID_NODE;
    }
    std::vector<std::string> ports;
    node->setGetAll("setPorts", ports);
    for (std::string& member : ports) {
        sdd* nport = FindObject(member);
        if (nport == nullptr || nport->getVerObj() != nullptr) continue;
        SanElement* level = newNPortLevel();
        level->SetLevel(GetLevel());
        bindLevelObject(nport, level);
    }
    if (!withDevice) return 0;

    void const* wwn = node->get("WWN");
    sdd* device = wwn == nullptr ? nullptr : CreateObject(TYPE_DEVICE, toWWN(wwn));
    // A device that cannot be created is no failure: the record keeps a Device field with only the
    // session id set.
    if (device == nullptr) return 0;
    device->addSet("setNode", node);
    node->addSet("setDevice", device);
    ObjTypeNode* r = reinterpret_cast<ObjTypeNode*>(*out);
    kvr::setOid(r->Device, textAttr(device, "OID"), GetSessionID());
    if (device->getVerObj() == nullptr) {
        SanElement* level = newDeviceLevel();
        // A node class may offer no device element; the device object then stays without one.
        if (level != nullptr) {
            level->SetLevel(GetLevel());
            bindLevelObject(device, level);
        }
    }
    return 0;
}

// Chooses the port class for a level outside a node build, as KVRMonitors needs it. The choice has
// to agree with the newNPortLevel methods of the node classes: Node_3_0 makes NPort_3_0, as 33000
// does here.
SanElement* newNPortOfLevel(Session* session, int level) {
    SanElement* made = nullptr;
    switch (level) {
    case 12300: made = new NPort_2_3(session); break;
    case 22600: made = new NPort_2_0(session); break;
    case 33000: made = new NPort_3_0(session); break;
    // An unlisted level, 0 included, is replaced by 12200 so that the stored level fits the class
    // made.
    default: made = new NPort_2_2(session); level = 12200; break;
    }
    made->SetLevel(level);
    return made;
}

SanElement* Node_2_2::newNPortLevel() { return new NPort_2_2(GetSession()); }

int Node_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    int rc = _BuildObject(oid, out);
    if (rc != 0) return rc;
    return levelWork(oid, out, true);
}

SanElement* Node_2_3::newNPortLevel() { return new NPort_2_3(GetSession()); }
SanElement* Node_2_3::newDeviceLevel() { return new Device_2_3(GetSession()); }

// Takes the same steps as Node_2_3; what differs at this level are the classes the two methods
// below create.
int Node_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) { return Node_2_3::BuildObject(oid, out); }

SanElement* Node_2_0::newNPortLevel() { return new NPort_2_0(GetSession()); }
SanElement* Node_2_0::newDeviceLevel() { return new Device_2_0(GetSession()); }

int Node_3_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    sdd* node = FindObject(kvr::oidText(oid).c_str());
    if (node == nullptr) return ERR_INVALID_NODE;
    void* handle = nullptr;
    int rc = GetCnxHdl(node, &handle);
    if (rc != 0) return rc;
    FDMIManager* fdmi = FDMIManager::instance();
    int adapters = fdmi->getNumberOfHBAs(GetSession(), oid);
    // A negative answer counts as no adapters.
    uint32_t count = adapters > 0 ? static_cast<uint32_t>(adapters) : 0;
    m_hbaCount = count;
    // Passes the local count on instead of going through _BuildObject, which reads m_hbaCount:
    // another build may change that member during a switch call, and the list would no longer
    // match the count used below.
    rc = buildNodeRecord(oid, out, count);
    if (rc != 0) return rc;
    rc = levelWork(oid, out, true);
    if (rc != 0) return rc;
    ObjTypeNode* r = reinterpret_cast<ObjTypeNode*>(*out);
    r->VersionMark = 7;
    if (count > 0) {
        OID_t* list = r->HBA;
        // Must use the count the list was reserved with; the entry behind it stays zero as the end
        // of the list.
        fdmi->getHBAOidSet(GetSession(), oid, static_cast<int>(count), list);
    }
    return 0;
}

SanElement* Node_3_0::newNPortLevel() { return new NPort_3_0(GetSession()); }
