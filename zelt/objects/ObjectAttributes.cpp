/*
 * Routes one attribute change to the level class that can take it. The object may first be swapped
 * for its switch's SNMP object, depending on the tag; the dynamic type of the level object bound
 * to the result then picks the static AddAttribute, whose code is returned unchanged. Nothing is
 * kept between calls.
 */
#include "zelt/objects/ObjectAttributes.h"

#include <string>

#include "foundation/sdd.h"
#include "zelt/objects/DiagPortProfile.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/Session.h"

namespace objmodel {

namespace {

bool isSnmpTag(unsigned long tag) {
    switch (tag) {
    case SNMPCfg::TAG_MIB_CAP:
    case SNMPCfg::TAG_SYS_DESCR:
    case SNMPCfg::TAG_SYS_LOCATION:
    case SNMPCfg::TAG_SYS_CONTACT:
    case SNMPCfg::TAG_EVENT_TRAP_LEVEL:
    case SNMPCfg::TAG_AUTH_TRAPS_ENABLED:
    case SNMPCfg::TAG_COMMUNITY_INFO_SET:
    case SNMPCfg::TAG_ACCESS_INFO_SET:
        return true;
    default:
        return false;
    }
}

// The SNMP object of a switch object: "0045" and the switch's WWN digits.
sdd* snmpObjectOf(Session* session, sdd* sw) {
    unsigned short type = 0;
    std::string id = textAttr(sw, "OID");
    // The length check keeps substr in range: a 4-character prefix plus 16 digits makes 20, and
    // characters 4 to 19 are the digits put behind "0045".
    if (session == nullptr || !sw->get("ObjType", &type) || type != TYPE_SWITCH || id.size() < 20) return nullptr;
    std::string snmp = "0045" + id.substr(4, 16);
    return session->FindObject(snmp);
}

}  // namespace

int addAttribute(Session* session, sdd* object, unsigned long tag, void* value) {
    if (object == nullptr) return ERR_INVALID_PARAMETER;
    if (isSnmpTag(tag)) {
        sdd* snmp = snmpObjectOf(session, object);
        // When no SNMP object is found, as when the caller already passed one, the given object
        // stays and its own level class decides.
        if (snmp != nullptr) object = snmp;
    }
    // A null level object fails every cast below and ends in -36.
    SanElement* level = object->getVerObj();
    if (dynamic_cast<SwitchErrorLog*>(level) != nullptr) return SwitchErrorLog::AddAttribute(object, tag, value);
    if (dynamic_cast<SwitchSupportLog*>(level) != nullptr) return SwitchSupportLog::AddAttribute(object, tag, value);
    if (dynamic_cast<FRULog*>(level) != nullptr) return FRULog::AddAttribute(object, tag, value);
    if (dynamic_cast<PortLog*>(level) != nullptr) return PortLog::AddAttribute(object, tag, value);
    if (dynamic_cast<SNMPCfg*>(level) != nullptr) return SNMPCfg::AddAttribute(object, tag, value);
    if (dynamic_cast<DiagPortProfile*>(level) != nullptr) return DiagPortProfile::AddAttribute(object, tag, value);
    if (dynamic_cast<SwitchSaveCore*>(level) != nullptr) return SwitchSaveCore::AddAttribute(session, object, tag, value);
    return ERR_NOT_SUPPORTED;
}

}  // namespace objmodel
