/*
 * Keeps the session's platform objects in step with the platform entries on the switch, and sends
 * changes to those entries. Discovery and registration both reach an object through
 * findOrMakePlatform; a build then takes the object's stored "PlatformName", asks the switch for
 * that entry and refills the node and address sets. Changes of type, nodes and addresses travel as
 * one request record through platSetInfo and leave the mirrored attributes alone until the next
 * build. The public operations run inside guarded, so they answer codes, and a call needs a
 * connection handle, taken from the fabric's "HDL" or through GetCnxHdl.
 */
#include "zelt/objects/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/APIException.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/PlatformCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

using namespace objmodel;
using namespace platform;

namespace {

// 15 is 000f in hexadecimal, the four characters every identifier made by platformOIDText starts
// with.
const unsigned short TYPE_PLATFORM = 15;
const unsigned long TAG_PLATFORM_TYPE = 0x40e04;
const unsigned long TAG_NODE_SET = 0x800b0e02;
const unsigned long TAG_ADDR_SET = 0x80110e03;
const uint16_t LEVEL_12200 = 12200;
// The longest platform name and management address (their fields hold 256
// bytes with the NUL).
const size_t MAX_TEXT = 255;

// Codes of the platform changes of procedure 127.
const int SET_REGISTER_NODE = 657;
const int SET_TYPE = 658;
const int SET_REGISTER_ADDRESS = 659;
const int SET_DEREGISTER_NODE = 913;
const int SET_DEREGISTER_ADDRESS = 914;

// Callers pass only a failing code. The service-off answer is picked out before errTranslation
// sees it, so that it keeps a code of its own.
int mapped(int rc) { return rc == SWITCH_PLATFORM_SERVICE_OFF ? ERR_PLATFORM_SERVICE_INACTIVATE : errTranslation(rc); }

// A text of a switch reply whose length word may say anything: a word of 0
// to 255 is taken as the most to read, any other value as 255; the text
// ends at its NUL within that, and never goes past the 256-byte field.
std::string replyText(int32_t lengthWord, char const* field) {
    // The sign is tested before the cast, so a negative word cannot pass as a large unsigned one.
    // A word of 20 reads at most 20 bytes, 0 reads none, and -1 or 300 reads up to 255.
    size_t most = lengthWord >= 0 && static_cast<uint32_t>(lengthWord) <= MAX_TEXT ? static_cast<size_t>(lengthWord)
                                                                                   : MAX_TEXT;
    return std::string(field, strnlen(field, most));
}

// Reads the name back as counted bytes, cut at 255. Through present a caller can tell a missing
// attribute from an empty name, since both come back as an empty string.
std::string platformName(sdd* object, bool* present = nullptr) {
    char bytes[SDD_VALUE_AREA] = {};
    int length = 0;
    bool found = object->get("PlatformName", bytes, &length);
    if (present != nullptr) *present = found;
    if (!found || length < 0) return std::string();
    return std::string(bytes, std::min(static_cast<size_t>(length), MAX_TEXT));
}

// The name record the switch names a platform by: length and 256-byte text.
ms_plat_name nameRecord(std::string const& name) {
    ms_plat_name record;
    std::memset(&record, 0, sizeof record);
    // A longer name is cut: 300 characters become 255. The last byte of the field then stays 0
    // from the memset, so the text keeps its NUL.
    size_t n = std::min(name.size(), MAX_TEXT);
    record.qualifier = static_cast<int>(n);
    std::memcpy(record.name, name.data(), n);
    return record;
}

// The platform object of a name, made when the session has none: a new key
// from the library's counter, the fabric as its parent, its name, a level
// object, and the map entry. Under the session lock, so that two callers
// never make two objects of one name.
sdd* findOrMakePlatform(Session* session, sdd* fabric, std::string name) {
    std::lock_guard<CVstlMutex> hold(session->GetSessionMutex());
    sdd* object = session->FindPlatform(name);
    if (object != nullptr) return object;
    unsigned char key[8];
    // The counter value becomes the 8-byte key, so the identifier says nothing about the name. The
    // name leads to the object only through the session's platform map.
    LongToWWN(CounterMgr::GetCounter(), key);
    std::string text = platformOIDText(key);
    object = session->CreateObject(TYPE_PLATFORM, text);
    object->addSet("setParent", fabric);
    object->add("PlatformName", name.data(), static_cast<int>(name.size()));
    // The level object carries the session. changeSetMember reads it from there when it adds a
    // node, so a platform object must have one before callers get hold of it.
    if (object->getVerObj() == nullptr) object->setVerObj(new Platform_2_3(session));
    session->AddPlatform(name, object);
    return object;
}

// The connection handle of a platform object and the check that the
// switch's platform service answers (platform information item 1).
int handleAndService(sdd* object, _CONX_DESCRIPTOR** handle) {
    // GetCnxHdl's code is passed on as it is, while a failing service query gives one fixed code
    // whatever the switch said. The value read is dropped, as only the fact of an answer counts.
    void* h = nullptr;
    int rc = GetCnxHdl(object, &h);
    if (rc != 0) return rc;
    *handle = static_cast<_CONX_DESCRIPTOR*>(h);
    int32_t value = 0;
    if (platGetInfo(*handle, 1, &value) != 0) return ERR_NOT_SUPPORTED;
    return 0;
}

// Runs an operation with every failure turned into a code: nothing thrown
// leaves the platform operations.
template <class Op>
int guarded(Op op) {
    // The order matters: an APIException keeps its own code and exhausted memory gets its code,
    // while anything else falls through to the invalid parameter code.
    try {
        return op();
    } catch (APIException const& e) {
        return static_cast<int>(e.getCode());
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return ERR_INVALID_PARAMETER;
    }
}

// Builds one platSetInfo request from the first entry of a list, for both sets and both
// directions. The request is sent only after every check has passed, so a refused entry changes
// nothing on the switch. The object's own sets are not updated here.
int changeSetMember(sdd* object, unsigned long tag, void* value, bool add) {
    if (object == nullptr || value == nullptr) return ERR_INVALID_PARAMETER;
    _CONX_DESCRIPTOR* handle = nullptr;
    int rc = handleAndService(object, &handle);
    if (rc != 0) return rc;
    ms_splatinfo_req request;
    std::memset(&request, 0, sizeof request);
    bool named = false;
    std::string name;
    if (tag == TAG_NODE_SET) {
        OID_t const* entries = static_cast<OID_t const*>(value);
        if (entries[0].oid[0] == '\0') return ERR_INVALID_PARAMETER;
        // This reads the second entry, so a caller with one node must still supply an empty entry
        // after it.
        if (entries[1].oid[0] != '\0') return ERR_UPDATE_SINGLE_MEMBER_ONLY;
        unsigned char wwn[8] = {};
        if (add) {
            Session* session = object->getVerObj()->GetSession();
            if (session == nullptr) return ERR_INVALID_PARAMETER;
            // The lookup below goes by identifier text alone, so the session ids are compared
            // first. Otherwise an identifier from another session could match an object of this
            // one.
            if (entries[0].sessionId != session->GetSessionID()) return ERR_CROSS_SESSION;
            sdd* node = session->FindObject(kvr::oidText(entries[0]).c_str());
            void const* bytes = node == nullptr ? nullptr : node->get("WWN");
            if (bytes == nullptr) return ERR_INVALID_PARAMETER;
            std::memcpy(wwn, bytes, sizeof wwn);
        } else {
            // A removal needs no node object: the WWN is decoded from the identifier, so a node
            // the session no longer knows can still be taken out.
            __wwn parsed;
            WWNUtil::OIDtoWWN(entries[0], &parsed);
            std::memcpy(wwn, parsed.bytes, sizeof wwn);
        }
        name = platformName(object, &named);
        if (!named) return ERR_INVALID_PLATFORM;
        if (add) {
            request.code = SET_REGISTER_NODE;
            request.ms_splatinfo_req_u.rpln.plat = nameRecord(name);
            std::memcpy(request.ms_splatinfo_req_u.rpln.node_name, wwn, sizeof wwn);
        } else {
            request.code = SET_DEREGISTER_NODE;
            // The deregister request carries only the WWN. The platform's name is checked above
            // but not sent.
            std::memcpy(request.ms_splatinfo_req_u.wwn, wwn, sizeof wwn);
        }
    } else if (tag == TAG_ADDR_SET) {
        String_t* entries = static_cast<String_t*>(value);
        size_t length = strnlen(entries[0].text, sizeof entries[0].text);
        entries[0].length = static_cast<uint32_t>(length);
        // A text that fills all 256 bytes without a NUL measures 256 and is refused here, before
        // the memcpy into the request.
        if (length == 0 || length > MAX_TEXT) return ERR_INVALID_PARAMETER;
        // The end of this list is judged by the length word, not by the text as in the node list,
        // so the entry after the first must have length 0.
        if (entries[1].length != 0) return ERR_UPDATE_SINGLE_MEMBER_ONLY;
        name = platformName(object, &named);
        if (!named) return ERR_INVALID_PLATFORM;
        request.code = add ? SET_REGISTER_ADDRESS : SET_DEREGISTER_ADDRESS;
        ms_rplm_req& r = request.ms_splatinfo_req_u.rplm;
        r.plat = nameRecord(name);
        r.addr.qualifier = static_cast<int>(length);
        std::memcpy(r.addr.addr, entries[0].text, length);
    } else {
        return ERR_INVALID_ATTR;
    }
    rc = platSetInfo(handle, &request);
    return rc == 0 ? 0 : mapped(rc);
}

}  // namespace

namespace platform {

std::string platformOIDText(unsigned char const key[8]) {
    char text[24];
    // Four digits for the type and sixteen for the key make 20 characters and a NUL, within the 24
    // bytes. A key of seven zero bytes and 2a gives 000f000000000000002a.
    std::snprintf(text, sizeof text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", TYPE_PLATFORM, key[0], key[1], key[2],
                  key[3], key[4], key[5], key[6], key[7]);
    return text;
}

}  // namespace platform

// Asks the switch by the stored name, then copies the answer twice: into one memory block handed
// to the caller, and into the object's sets. *out is set only at the very end, so it stays null on
// every failure.
int Platform_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    return guarded([&]() -> int {
        std::string text = kvr::oidText(oid);
        sdd* object = FindObject(text);
        if (object == nullptr) return ERR_INVALID_PLATFORM;
        void* h = nullptr;
        int rc = GetCnxHdl(object, &h);
        if (rc != 0) return rc;

        std::string name = platformName(object);
        ms_plat_name request = nameRecord(name);
        ms_plat_attrib* reply = nullptr;
        rc = platGetAttrib(static_cast<_CONX_DESCRIPTOR*>(h), &request, &reply);
        // The sets are made anew once the switch has answered, with no switch
        // call between: another thread's build reading them meanwhile finds
        // them as they were.
        object->clearSet("setManagementAddrSet");
        // Both sets are cleared before the result is checked, so a failing answer leaves them
        // empty instead of holding old members.
        object->clearSet("setPlatformNodeSet");
        if (rc != 0) return mapped(rc);
        // Frees the reply on every way out from here, including the return for exhausted memory
        // and an exception.
        struct Release {
            ms_plat_attrib* reply;
            ~Release() { freeMemoryObject(reply); }
        } release{reply};

        // A count without its array is taken as 0, so the loops below never index a null pointer.
        u_int addresses = reply->mgmt_addrs.mgmt_addrs_val == nullptr ? 0 : reply->mgmt_addrs.mgmt_addrs_len;
        u_int nodes = reply->node_names.node_names_val == nullptr ? 0 : reply->node_names.node_names_len;
        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypePlatform));
        // One entry more than the count leaves room for an empty one that ends the list: 2 nodes
        // reserve 3 identifiers. All parts must be reserved before allocate, because the offsets
        // are turned into addresses only afterwards.
        size_t nodeList = block.reserve((static_cast<size_t>(nodes) + 1) * sizeof(OID_t));
        size_t addressList = block.reserve((static_cast<size_t>(addresses) + 1) * sizeof(String_t));
        if (!block.allocate()) return ERR_NO_MEMORY;

        uint32_t session = GetSessionID();
        ObjTypePlatform* r = block.at<ObjTypePlatform>(fixed);
        r->objType = TYPE_PLATFORM;
        kvr::setOid(r->oid, text, session);
        if (object->setSize("setParent") > 0 && GetSession() != nullptr)
            kvr::setOid(r->Owner, GetSession()->GetFabricOIDText(), session);
        // Only the low 16 bits are kept, so 0x10002 becomes 2. The object stores the same
        // shortened value.
        r->PlatformType = static_cast<uint16_t>(reply->type1 & 0xffff);
        object->add("PlatformType", r->PlatformType);
        copyText(r->PlatformName, name);

        r->PlatformNode = block.at<OID_t>(nodeList);
        for (u_int i = 0; i < nodes; ++i) {
            WWNUtil::WWNtoOID(WWNAddress(reinterpret_cast<unsigned char const*>(reply->node_names.node_names_val[i])),
                              &r->PlatformNode[i], ORV_OBJTYPE_NODE);
            r->PlatformNode[i].sessionId = session;
            // The set takes the identifier text without looking the node up, so it can name nodes
            // that have no object in the session.
            object->addSet("setPlatformNodeSet", kvr::oidText(r->PlatformNode[i]));
        }
        r->ManagementAddrSet = block.at<String_t>(addressList);
        for (u_int i = 0; i < addresses; ++i) {
            ms_ama_name const& a = reply->mgmt_addrs.mgmt_addrs_val[i];
            std::string address = replyText(a.qualifier, a.addr);
            copyText(r->ManagementAddrSet[i], address);
            object->addSet("setManagementAddrSet", address);
        }
        *out = static_cast<ObjTypeGeneric*>(block.release());
        return 0;
    });
}

// Lists the platform names on the switch and links one object for each name to the fabric. Objects
// whose names have vanished are only unlinked from "setPlatform"; they stay in the session.
int platformDiscover(sdd* fabric, int* count) {
    return guarded([&]() -> int {
        void* hdl = nullptr;
        SanElement* element = fabric == nullptr ? nullptr : fabric->getVerObj();
        if (fabric == nullptr || count == nullptr || !fabric->get("HDL", &hdl) || element == nullptr ||
            element->GetSession() == nullptr)
            return ERR_INVALID_PARAMETER;
        Session* session = element->GetSession();
        *count = 0;
        PlatNameList* list = nullptr;
        int rc = platGetNameList(static_cast<_CONX_DESCRIPTOR*>(hdl), &list);
        // Made anew once the switch has answered (see Platform_2_3).
        fabric->clearSet("setPlatform");
        // The set is already empty and *count already 0 at this point, so a failure reads as no
        // platforms.
        if (rc != 0) return mapped(rc);
        struct Release {
            PlatNameList* list;
            ~Release() { freeMemoryObject(list); }
        } release{list};
        int32_t n = list->names == nullptr ? 0 : list->count;
        *count = n;
        for (int32_t i = 0; i < n; ++i) {
            ms_plat_name const& entry = list->names[i];
            // Two list entries with the same name lead to the same object, though both are
            // included in *count.
            sdd* object = findOrMakePlatform(session, fabric, replyText(entry.qualifier, entry.name));
            fabric->addSet("setPlatform", object);
        }
        return 0;
    });
}

// Copies the caller's record into a registration, sends it, and only then touches the session's
// platform objects.
int platformCreate(sdd* fabric, ObjTypeGeneric* record, OID_t* out) {
    return guarded([&]() -> int {
        SanElement* element = fabric == nullptr ? nullptr : fabric->getVerObj();
        if (element == nullptr || record == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
        unsigned short level = 0;
        void* hdl = nullptr;
        if (!fabric->get("fabVersion", &level) || !fabric->get("HDL", &hdl)) return ERR_INVALID_PARAMETER;
        ObjTypePlatform const* in = reinterpret_cast<ObjTypePlatform const*>(record);
        if (in->PlatformName.length == 0 || in->PlatformName.length > MAX_TEXT) return ERR_PLATFORM_NO_PLATFORM_NAME;
        if (level == LEVEL_12200) return ERR_NOT_SUPPORTED;
        Session* session = element->GetSession();
        if (session == nullptr) return ERR_INVALID_PARAMETER;

        // The name is taken by its length word, not up to a NUL, so the range check above must
        // come first.
        std::string name(in->PlatformName.text, in->PlatformName.length);
        std::vector<ms_ama_name> addresses;
        // The list ends at the first entry with an empty text or a zero length; entries behind it
        // are not read. A text that is too long is skipped instead, and the walk goes on.
        for (String_t const* a = in->ManagementAddrSet; a != nullptr && a->text[0] != '\0' && a->length != 0; ++a) {
            if (a->length > MAX_TEXT) continue;
            ms_ama_name entry;
            std::memset(&entry, 0, sizeof entry);
            entry.qualifier = static_cast<int>(a->length);
            std::memcpy(entry.addr, a->text, a->length);
            addresses.push_back(entry);
        }
        // The WWNs are packed end to end and later handed over as an array of pwwn_t: three nodes
        // make 24 bytes and a length of 3.
        std::vector<unsigned char> nodes;  // 8 bytes per node WWN
        for (OID_t const* n = in->PlatformNode; n != nullptr && n->oid[0] != '\0'; ++n) {
            sdd* node = session->FindObject(kvr::oidText(*n).c_str());
            auto const* wwn = node == nullptr ? nullptr : static_cast<unsigned char const*>(node->get("WWN"));
            if (wwn != nullptr) nodes.insert(nodes.end(), wwn, wwn + sizeof(pwwn_t));
        }

        // The registration borrows the storage of the two vectors, so they must stay alive and
        // unchanged until platRegister returns. It is not released with freeMemoryObject as
        // replies are.
        ms_plat_attrib registration;
        std::memset(&registration, 0, sizeof registration);
        registration.name = nameRecord(name);
        registration.type1 = in->PlatformType;
        registration.mgmt_addrs.mgmt_addrs_len = static_cast<u_int>(addresses.size());
        registration.mgmt_addrs.mgmt_addrs_val = addresses.empty() ? nullptr : addresses.data();
        registration.node_names.node_names_len = static_cast<u_int>(nodes.size() / sizeof(pwwn_t));
        registration.node_names.node_names_val = nodes.empty() ? nullptr : reinterpret_cast<pwwn_t*>(nodes.data());
        int rc = platRegister(static_cast<_CONX_DESCRIPTOR*>(hdl), &registration);
        if (rc != 0) return mapped(rc);

        // Done only after the switch has accepted the entry, so a refused registration leaves no
        // new object behind.
        sdd* object = findOrMakePlatform(session, fabric, name);
        std::string text;
        object->get("OID", text);
        kvr::setOid(*out, text, static_cast<uint32_t>(session->GetSessionID()));
        return 0;
    });
}

// The switch finds the entry by name, so an object without "PlatformName" is turned away before
// any deregistration is sent.
int platformDelete(sdd* object) {
    return guarded([&]() -> int {
        if (object == nullptr || !object->exists("OID")) return ERR_INVALID_PARAMETER;
        void* h = nullptr;
        int rc = GetCnxHdl(object, &h);
        if (rc != 0) return rc;
        bool named = false;
        std::string name = platformName(object, &named);
        if (!named) return ERR_NOT_FOUND;
        ms_plat_name request = nameRecord(name);
        rc = platDeregister(static_cast<_CONX_DESCRIPTOR*>(h), &request);
        return rc == 0 ? 0 : mapped(rc);
    });
}

int platformAddAttribute(sdd* object, unsigned long tag, void* value) {
    return guarded([&]() -> int {
        if (object == nullptr) return ERR_INVALID_PARAMETER;
        _CONX_DESCRIPTOR* handle = nullptr;
        int rc = handleAndService(object, &handle);
        if (rc != 0) return rc;
        // The tag is checked after the service, so a wrong tag on a switch that gives no service
        // answer reports the service failure.
        if (tag != TAG_PLATFORM_TYPE) return ERR_INVALID_ATTR;
        bool named = false;
        std::string name = platformName(object, &named);
        if (!named) return ERR_NOT_FOUND;
        ms_splatinfo_req request;
        std::memset(&request, 0, sizeof request);
        request.code = SET_TYPE;
        request.ms_splatinfo_req_u.rplt.plat = nameRecord(name);
        // The pointer itself is the number and is never followed, so a null value sets type 0.
        request.ms_splatinfo_req_u.rplt.type = static_cast<int>(reinterpret_cast<uintptr_t>(value));
        rc = platSetInfo(handle, &request);
        return rc == 0 ? 0 : mapped(rc);
    });
}

// The value must point to writable memory for an address, because changeSetMember stores the
// measured length in the entry.
int platformAddSetMember(sdd* object, unsigned long tag, void* value) {
    return guarded([&] { return changeSetMember(object, tag, value, true); });
}

int platformRemoveSetMember(sdd* object, unsigned long tag, void* value) {
    return guarded([&] { return changeSetMember(object, tag, value, false); });
}
