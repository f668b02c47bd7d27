// Device records: the SCSI inquiry data of the node's first reachable
// N-port, read from the switch by the port's id.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/PlatformCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;
using namespace nodecodes;

namespace {

// Size of the inquiry blocks deviceGet and deviceGet2 hand out.
const size_t INQUIRY_BLOCK = 256;

}  // namespace

// Builds a device record by going from the device to its node, from the node to an N-port with a
// working connection, and from that port's WWN to the port id under which readInquiry fetches the
// inquiry block. GetNodeCnxHdl tries the node's ports in list order and fills nport and handle
// only on success. A port name that resolves to no object ends the search at once, while a failed
// connection moves on to the next port, and the last failure is returned when none works. The two
// readInquiry versions differ only in the switch call they make.
int Device_2_3::GetNodeCnxHdl(sdd* node, sdd** nport, void** handle) {
    if (node == nullptr || nport == nullptr || handle == nullptr) return ERR_INVALID_NODE;
    std::vector<std::string> ports;
    node->setGetAll("setPorts", ports);
    if (ports.empty()) return ERR_INVALID_NODE;
    int last = ERR_INVALID_NODE;
    for (std::string& member : ports) {
        sdd* candidate = FindObject(member);
        if (candidate == nullptr) return ERR_INVALID_NODE;
        void* found = nullptr;
        last = GetCnxHdl(candidate, &found);
        if (last == 0) {
            *nport = candidate;
            *handle = found;
            return 0;
        }
    }
    return last;
}

int Device_2_3::readInquiry(void* handle, uint32_t portId, unsigned char** reply) {
    return deviceGet(static_cast<_CONX_DESCRIPTOR*>(handle), portId, reply);
}

int Device_2_0::readInquiry(void* handle, uint32_t portId, unsigned char** reply) {
    return deviceGet2(static_cast<_CONX_DESCRIPTOR*>(handle), portId, reply);
}

int Device_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text = kvr::oidText(oid);
    sdd* device = FindObject(text);
    if (device == nullptr) return ERR_INVALID_DEVICE;
    // A device without a node and a node name that resolves to nothing both end in the same error.
    std::string nodeText = firstSetMember(device, "setNode");
    sdd* node = nodeText.empty() ? nullptr : FindObject(nodeText);
    if (node == nullptr) return ERR_INVALID_DEVICE;
    sdd* nport = nullptr;
    void* handle = nullptr;
    if (GetNodeCnxHdl(node, &nport, &handle) != 0) return ERR_INVALID_DEVICE;
    void const* stored = nport->get("WWN");
    if (stored == nullptr) return ERR_INVALID_DEVICE;
    char wwn[8];
    std::memcpy(wwn, stored, sizeof wwn);

    kvr::RecordBlock block;
    // The space is reserved as an offset first; the record pointer is taken from it only once
    // allocate has succeeded.
    size_t const fixed = block.reserve(sizeof(ObjTypeDevice));
    if (!block.allocate()) return ERR_NO_MEMORY;
    ObjTypeDevice* r = block.at<ObjTypeDevice>(fixed);
    uint32_t const sid = GetSessionID();
    r->objType = TYPE_DEVICE;
    kvr::setOid(r->oid, text, sid);
    kvr::setOid(r->Node, textAttr(node, "OID"), sid);

    unsigned int portId = 0;
    int rc = GetSession()->hnsGetPortIdByPortName(wwn, &portId);
    if (rc != 0) return errTranslation(rc);

    unsigned char* reply = nullptr;
    // A failed read does not fail the record: the caller still gets 0 and a record with its ids
    // filled in.
    if (readInquiry(handle, portId, &reply) == 0 && reply != nullptr) {
        static_assert(sizeof r->SCSIInquiryString.text == INQUIRY_BLOCK, "the inquiry field holds one block");
        std::memcpy(r->SCSIInquiryString.text, reply, INQUIRY_BLOCK);
        r->SCSIInquiryString.length = inquiryLength();
        r->DeviceType = deviceTypeOf(reply[0]);
    } else {
        r->DeviceType = DEVICE_TYPE_OTHER;  // no inquiry data: bytes zero, length 0
    }
    // Runs on both paths, since a failed read may also have set reply.
    if (reply != nullptr) freeMemoryObject(reply);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}
