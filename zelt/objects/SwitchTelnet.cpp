// The status-listing children of level-33000 switches and the switch's
// syslog daemon address list.
#include <arpa/inet.h>

#include <cstring>
#include <new>
#include <string>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Switch.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const int SUB_LEVEL_NO_LOGS = 30000;
const unsigned long TAG_SYSLOG_ADDRESSES = 0x800f027aUL;
const int SELECTOR_SYSLOG = 15;

template <class T>
SanElement* makeListing(Session* session) {
    return new T(session);
}

// One row of a child table. The member pointer and the factory let makeChild fill a different
// record field and make a different class for each row with the same code.
struct Listing {
    unsigned short type;
    OID_t ObjTypeSwitch::*field;
    SanElement* (*make)(Session*);
};

// Finds or makes one child; false when it cannot be found or created (the
// field is then empty).
bool makeChild(Switch_3_0& self, OID_t const* oid, ObjTypeSwitch* record, sdd* switchObject, Listing const& l,
               sdd** made) {
    OID_t id;
    std::memset(&id, 0, sizeof id);
    OIDUtil::createOID(&id, l.type, oid);
    std::string text = kvr::oidText(id);
    sdd* child = self.CreateObject(l.type, text);
    OID_t& field = record->*(l.field);
    std::memset(&field, 0, sizeof field);
    if (child == nullptr) return false;
    // A child that already has its level object is kept, so a repeated build only rewrites the
    // identifier. A new one needs the setParent link: buildListing finds the switch through it and
    // returns ERR_INVALID_PARAMETER when it is missing.
    if (child->getVerObj() == nullptr) {
        SanElement* element = l.make(self.GetSession());
        child->addSet("setParent", switchObject);
        child->setVerObj(element);
    }
    kvr::setOid(field, text, self.GetSessionID());
    if (made != nullptr) *made = child;
    return true;
}

int syslogChange(Session* session, OID_t* oid, unsigned long tag, void* value, bool add) {
    if (oid == nullptr) return ERR_INVALID_PARAMETER;
    unsigned int type = 0;
    unsigned char wwn[8];
    if (OIDUtil::scanTypeAndWWN(oid->oid, sizeof oid->oid, &type, wwn) != 9) return ERR_INVALID_PARAMETER;
    if (tag != TAG_SYSLOG_ADDRESSES) return ERR_INVALID_PARAMETER;
    char const* address = static_cast<char const*>(value);
    if (address == nullptr || !isGoodIpStr(address)) return ERR_INVALID_IP;
    if (!add) {
        in_addr_t number = inet_addr(address);
        if (number == 0 || number == 0xFFFFFFFFu) return ERR_INVALID_IP;
    }
    char request[2][16];
    std::memset(request, 0, sizeof request);
    std::strcpy(request[0], add ? "ADD" : "REMOVE");
    copyText(request[1], sizeof request[1], address, 16);
    if (session == nullptr) return ERR_INVALID_PARAMETER;
    return errTranslation(switchSetInfo3(session->GetConxHandle(), SELECTOR_SYSLOG, wwn, request, 2));
}

}  // namespace

// Needs FirmwareVersion already filled in, because it decides which children are made. A child
// that cannot be made ends the work with 0, not an error: its own field is empty and the fields
// after it stay as the caller passed them.
int Switch_3_0::BuildTelnetParityObject(OID_t const* oid, ObjTypeSwitch* record, sdd* switchObject) {
    if (oid == nullptr || record == nullptr || switchObject == nullptr) return ERR_INVALID_PARAMETER;
    if (GetSubLevel() == SUB_LEVEL_NO_LOGS) return 0;
    try {
        static const Listing always[] = {
            {116, &ObjTypeSwitch::SwitchFSPFInterface, &makeListing<SwitchFSPFInterface>},
            {117, &ObjTypeSwitch::SwitchMemoryUsage, &makeListing<SwitchMemoryUsage>},
            {118, &ObjTypeSwitch::SwitchStatusObject, &makeListing<SwitchStatus>},
        };
        static const Listing newer[] = {
            {119, &ObjTypeSwitch::SwitchVoltageLevel, &makeListing<SwitchVoltage>},
            {120, &ObjTypeSwitch::SwitchCoreFiles, &makeListing<SwitchSaveCore>},
        };
        sdd* fspf = nullptr;
        for (Listing const& l : always)
            if (!makeChild(*this, oid, record, switchObject, l, l.type == 116 ? &fspf : nullptr)) return 0;
        char const* firmware = record->FirmwareVersion.text;
        // Only the second character decides, and the first is tested so that an empty text counts
        // as old. With v4.0 the '4' lets the build go on; with v3.1 the '3' clears the three newer
        // fields.
        if (!(static_cast<signed char>(firmware[0]) != '\0' && static_cast<signed char>(firmware[1]) > '3')) {
            std::memset(&record->SwitchVoltageLevel, 0, sizeof(OID_t));
            std::memset(&record->SwitchCoreFiles, 0, sizeof(OID_t));
            std::memset(&record->SwitchRNIDOID, 0, sizeof(OID_t));
            return 0;
        }
        // buildListing tests only whether this attribute is present: with it the FSPF child sends
        // "interfaceshow -1", without it "interfaceshow".
        if (fspf != nullptr) fspf->add("FSPFVersion", std::string(firmware));
        for (Listing const& l : newer)
            if (!makeChild(*this, oid, record, switchObject, l, nullptr)) return 0;
        std::memset(&record->SwitchRNIDOID, 0, sizeof(OID_t));
        // Compares as text the five characters after the first, which the length test ensures
        // exist. v4.1.2 is equal and v4.2.0 sorts higher, so both get the identifier; v4.1.1 keeps
        // the zeros.
        if (strnlen(firmware, sizeof record->FirmwareVersion.text) > 5 && std::strncmp(firmware + 1, "4.1.2", 5) >= 0) {
            OIDUtil::createOID(&record->SwitchRNIDOID, TYPE_RNID, oid);
            record->SwitchRNIDOID.sessionId = GetSessionID();
        }
        return 0;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}

int switchAddSetMember(Session* session, OID_t* oid, unsigned long tag, void* value) {
    return syslogChange(session, oid, tag, value, true);
}

int switchRemoveSetMember(Session* session, OID_t* oid, unsigned long tag, void* value) {
    return syslogChange(session, oid, tag, value, false);
}
