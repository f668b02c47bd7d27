// The SNMP agent settings of a switch: the record from one management read,
// and one setting written back per attribute change.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/OrvApiUtil.h"

using namespace objmodel;

namespace {

// Stands for any negative return of the setting call.
const int ERR_SWITCH_REFUSED = -1;
// Most entries a list may hold: what the switch call sends at most.
const size_t MAX_ENTRIES = 65536;

// Maps an attribute tag to the number setSnmpInfo takes, 0 for an unknown tag. AddAttribute also
// tests these numbers as ranges (2 to 4 are texts, 7 and 8 lists), so a new kind must fit those
// tests.
int kindOf(unsigned long tag) {
    switch (tag) {
    case SNMPCfg::TAG_MIB_CAP: return 1;
    case SNMPCfg::TAG_SYS_DESCR: return 2;
    case SNMPCfg::TAG_SYS_LOCATION: return 3;
    case SNMPCfg::TAG_SYS_CONTACT: return 4;
    case SNMPCfg::TAG_EVENT_TRAP_LEVEL: return 5;
    case SNMPCfg::TAG_AUTH_TRAPS_ENABLED: return 6;
    case SNMPCfg::TAG_COMMUNITY_INFO_SET: return 7;
    case SNMPCfg::TAG_ACCESS_INFO_SET: return 8;
    default: return 0;
    }
}

// The community list in the switch's form: address, then community text.
bool switchCommunities(SNMPCommunityInfo const* from, std::vector<SnmpCommunity>& out) {
    // The caller's array carries no count: the first entry with a community length of 0 ends it,
    // even when that entry has an address.
    for (size_t i = 0; from[i].SNMPCommunity.length != 0; ++i) {
        // Tested only after the end check, so exactly 65536 entries pass and one more is refused.
        if (i >= MAX_ENTRIES) return false;
        SnmpCommunity c;
        std::memset(&c, 0, sizeof c);
        std::memcpy(c.name, from[i].SNMPIPAddress, strnlen(from[i].SNMPIPAddress, sizeof from[i].SNMPIPAddress));
        size_t length = strnlen(from[i].SNMPCommunity.text, sizeof from[i].SNMPCommunity.text);
        // The shorter of the stated length and the actual text counts: "public" with length 3 is
        // sent as "pub", with length 10 as all 6 characters.
        if (from[i].SNMPCommunity.length < length) length = from[i].SNMPCommunity.length;
        std::memcpy(c.text, from[i].SNMPCommunity.text, length);
        out.push_back(c);
    }
    return true;
}

bool switchAccess(SNMPAccessInfo const* from, std::vector<SnmpAccess>& out) {
    // Here an empty address ends the array, unlike the community list, which ends on its length
    // field.
    for (size_t i = 0; from[i].SNMPIPAddress[0] != '\0'; ++i) {
        if (i >= MAX_ENTRIES) return false;
        SnmpAccess a;
        std::memset(&a, 0, sizeof a);
        std::memcpy(a.name, from[i].SNMPIPAddress, strnlen(from[i].SNMPIPAddress, sizeof from[i].SNMPIPAddress));
        a.value = static_cast<int32_t>(from[i].isAccessAllowed);
        out.push_back(a);
    }
    return true;
}

}  // namespace

int SNMPCfg::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    sdd* object = FindObject(id);
    if (object == nullptr) return ERR_INVALID_SWITCH;
    void* handle = nullptr;
    int rc = GetCnxHdl(object, &handle);
    if (rc != 0) return rc;
    unsigned int type = 0;
    unsigned char wwn[8] = {0};
    OIDUtil::scanTypeAndWWN(oid.oid, sizeof oid.oid, &type, wwn);

    SnmpInfo* info = nullptr;
    rc = getSnmpInfo(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, &info);
    if (rc != 0) {
        freeSnmpInfo(info);
        return errTranslation(rc);
    }
    // A null array or a count of 0 or less becomes 0. The sign is tested before the cast, since a
    // negative count would turn into a huge size.
    size_t communities = info->communities != nullptr && info->communityCount > 0 ? static_cast<size_t>(info->communityCount) : 0;
    size_t access = info->access != nullptr && info->accessCount > 0 ? static_cast<size_t>(info->accessCount) : 0;
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSNMPCfg));
    // Both arrays in one part: the access array starts right behind the
    // community array's end entry.
    size_t lists = block.reserve((communities + 1) * sizeof(SNMPCommunityInfo) + (access + 1) * sizeof(SNMPAccessInfo));
    if (!block.allocate()) {
        freeSnmpInfo(info);
        return ERR_NO_MEMORY;
    }
    ObjTypeSNMPCfg* r = block.at<ObjTypeSNMPCfg>(fixed);
    r->objType = TYPE_SNMP_CFG;
    // Both identifiers below are written into this one buffer, so the first is copied into the
    // record before the second overwrites it.
    char text[21];
    OIDUtil::writeTypeAndWWN(text, TYPE_SNMP_CFG, wwn);
    kvr::setOid(r->oid, std::string(text, 20), GetSessionID());
    OIDUtil::writeTypeAndWWN(text, TYPE_SWITCH, wwn);
    kvr::setOid(r->Switch, std::string(text, 20), oid.sessionId);
    r->SNMPMIBCap = static_cast<uint32_t>(info->mibCapability);
    objmodel::copyText(r->SystemDescription, info->sysDescription, sizeof info->sysDescription);
    objmodel::copyText(r->SystemLocation, info->sysLocation, sizeof info->sysLocation);
    objmodel::copyText(r->SystemContact, info->sysContact, sizeof info->sysContact);
    r->SwitchEventTrapLevel = static_cast<uint32_t>(info->eventTrapLevel);
    r->AuthTrapsEnabled = static_cast<uint32_t>(info->authTrapsEnabled);
    r->CommunityInfo = block.at<SNMPCommunityInfo>(lists);
    // With 2 communities the access array starts at CommunityInfo + 3: two entries, then the end
    // entry. The block's size above was reckoned the same way, so the two must change together.
    r->AccessInfo = reinterpret_cast<SNMPAccessInfo*>(r->CommunityInfo + communities + 1);
    for (size_t i = 0; i < communities; ++i) {
        SnmpCommunity const& c = info->communities[i];
        objmodel::copyText(r->CommunityInfo[i].SNMPCommunity, c.text, sizeof c.text);
        objmodel::copyText(r->CommunityInfo[i].SNMPIPAddress, sizeof r->CommunityInfo[i].SNMPIPAddress, c.name,
                           sizeof c.name);
    }
    for (size_t i = 0; i < access; ++i) {
        SnmpAccess const& a = info->access[i];
        objmodel::copyText(r->AccessInfo[i].SNMPIPAddress, sizeof r->AccessInfo[i].SNMPIPAddress, a.name,
                           sizeof a.name);
        r->AccessInfo[i].isAccessAllowed = static_cast<uint32_t>(a.value);
    }
    // The loops above still read the arrays inside info, so it can be released only after the last
    // copy.
    freeSnmpInfo(info);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// Keeps the switch's identifier as text instead of the object's pointer; GetSwitchObject looks the
// object up anew on each call.
SNMPCfg::SNMPCfg(Session* session, sdd* switchObject)
    : LogSanElement(session), switchOid_(objmodel::textAttr(switchObject, "OID")) {}

sdd* SNMPCfg::GetSwitchObject() {
    if (switchOid_.empty()) return nullptr;
    // FindObject takes a non-const reference, so it gets a copy and the member cannot be changed
    // through it.
    std::string key = switchOid_;
    return FindObject(key);
}

// Sends one setting to the switch. The connection, the switch, the tag and the value are all
// checked first, so a refused argument reaches no switch call.
int SNMPCfg::AddAttribute(sdd* object, unsigned long tag, void* value) {
    void* handle = nullptr;
    int rc = GetCnxHdl(object, &handle);
    if (rc != 0) return rc;
    // Gives null when the object is bound to another class or to none, which ends in the same code
    // as a switch that cannot be found.
    SNMPCfg* self = dynamic_cast<SNMPCfg*>(object->getVerObj());
    sdd* sw = self == nullptr ? nullptr : self->GetSwitchObject();
    if (sw == nullptr) return ERR_INVALID_PARAMETER;
    void const* wwnBytes = sw->get("WWN");
    if (wwnBytes == nullptr) return ERR_INVALID_PARAMETER;
    unsigned char wwn[8];
    std::memcpy(wwn, wwnBytes, sizeof wwn);
    int kind = kindOf(tag);
    if (kind == 0) return ERR_INVALID_PARAMETER;
    // Depending on the kind, value is either an address or the number itself: for kind 5 a pointer
    // value of 3 means level 3.
    intptr_t number = reinterpret_cast<intptr_t>(value);
    if (kind == 6 && number != 0 && number != 1) return ERR_INVALID_PARAMETER;
    bool pointer = (kind >= 2 && kind <= 4) || kind >= 7;
    if (pointer && value == nullptr) return ERR_INVALID_PARAMETER;
    try {
        // Declared outside the branches because sent may point into them: they must live until
        // setSnmpInfo has returned.
        std::vector<SnmpCommunity> communities;
        std::vector<SnmpAccess> access;
        intptr_t sent = number;
        int count = 0;
        if (kind == 7) {
            if (!switchCommunities(static_cast<SNMPCommunityInfo const*>(value), communities)) return ERR_INVALID_PARAMETER;
            sent = reinterpret_cast<intptr_t>(communities.data());
            count = static_cast<int>(communities.size());
        } else if (kind == 8) {
            if (!switchAccess(static_cast<SNMPAccessInfo const*>(value), access)) return ERR_INVALID_PARAMETER;
            sent = reinterpret_cast<intptr_t>(access.data());
            count = static_cast<int>(access.size());
        }
        // An empty list is sent as a count of 0 with any non-null value.
        if (kind >= 7 && count == 0) sent = reinterpret_cast<intptr_t>(value);
        rc = setSnmpInfo(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, kind, sent, count);
    } catch (std::bad_alloc const&) {
        // Growing the lists can run out of memory; the exception is turned into a code here
        // instead of leaving the method.
        return ERR_NO_MEMORY;
    }
    return rc < 0 ? ERR_SWITCH_REFUSED : 0;
}
