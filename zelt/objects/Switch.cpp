// Switch level classes: the firmware level rule, the hierarchy operations
// that hang port modules and ports under a switch, and the switch record.
#include "zelt/objects/Switch.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/ObjID.h"
#include "foundation/StringUtil.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "ficon/FICONManager.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/ThresholdCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/objects/SwitchGIF.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const unsigned short PORT_TYPE_UNKNOWN = ORV_PORT_TYPE_SWITCH_PORT;
const uint16_t ROLE_PRINCIPAL = ORV_SWITCH_ROLE_PRINCIPAL;
const uint16_t ROLE_OTHER = ORV_SWITCH_ROLE_OTHER;
const uint16_t ROLE_NOT_ONLINE = ORV_SWITCH_ROLE_NOT_ONLINE;
const uint16_t STATE_ONLINE = ORV_SWITCH_STATE_ONLINE;
const uint16_t STATE_OFFLINE = ORV_SWITCH_STATE_OFFLINE;
// Switch_3_0::BuildObject compares the sub level with this value: at 30000 it skips logsAndSnmp,
// so the record gets no log or SNMP children; at other sub levels it runs that step.
const int SUB_LEVEL_NO_LOGS = 30000;

// Ties two objects both ways, the child into the parent's named set and the parent into the
// child's "setParent". Neither pointer is tested here, so callers check both for null first.
void link(sdd* parent, char const* set, sdd* child) {
    parent->addSet(set, child);
    child->addSet("setParent", parent);
}

// The per-port objects of levels from 12300: errors and statistics, each
// with the port in its "setParent" (the port gets no set entry). The session
// makes them when they are first asked for (Session::AddPortCounters).
void makePortCounters(SanElement& self, __wwn port) {
    // Without a session there is nobody to make the counters, and the call does nothing.
    if (Session* session = self.GetSession()) session->AddPortCounters(port.bytes);
}

// One port of a module: created, given the module as its parent and its
// level object when it has none (with the index when index >= 0; made in
// the block when one is given); the module's "setPort" is left to the caller.
template <class P>
sdd* makeChildPort(SanElement& self, sdd* module, __wwn port, int level, int index,
                   PortLevelBlock* block = nullptr) {
    // CreateObject may hand back a port that is already known, so the steps below must also suit
    // an object that has been through here before.
    sdd* object = self.CreateObject(TYPE_PORT, port);
    if (object == nullptr) return nullptr;
    object->addSet("setParent", module);
    // A port that already has its level object keeps it unchanged, including the level and index
    // it was first given; a later pass with another index does not renumber it.
    if (object->getVerObj() == nullptr) {
        P* made = block != nullptr ? block->make<P>(self.GetSession()) : new P(self.GetSession());
        made->SetLevel(level);
        if (index >= 0) made->SetPortIndex(index);
        object->setVerObj(made);
    }
    return object;
}

// makeChildPort, and the port in the module's "setPort".
template <class P>
sdd* makePort(SanElement& self, sdd* module, __wwn port, int level, int index) {
    sdd* object = makeChildPort<P>(self, module, port, level, index);
    // Lists the port in one direction only; the port's own "setParent" was already set by
    // makeChildPort.
    if (object != nullptr) module->addSet("setPort", object);
    return object;
}

// The single port module of levels 12200 and 12300 (type 23 + switch WWN).
template <class M>
sdd* singleModule(SanElement& self, sdd* switchObject, __wwn wwn, int level) {
    sdd* module = self.CreateObject(TYPE_PORT_MODULE, wwn);
    if (module == nullptr) return nullptr;
    // The level object is bound only when the module has none, so the first caller to reach the
    // module decides its level, and repeated calls return the same module without replacing
    // anything.
    bindIfNone<M>(module, self.GetSession(), level);
    link(switchObject, "setPortModules", module);
    return module;
}

// How a failed port-list read is judged.
enum class PortListFailure {
    tolerateUnreachableByDomain,  // Switch_2_2: 0 when the domain query fails too, or -209, -14
    tolerateOffline,              // Switch_2_3: 0 when the switch reports itself offline
    strict,                       // every failure but busy returned
};

// Decides whether a failed port-list read may be excused. By domain, any failure of the domain
// query counts as unreachable. Otherwise the switch has to answer its information query and report
// the offline state; when that query fails too, the answer is false and the caller keeps the
// original error.
bool isSwitchUnreachable(_CONX_DESCRIPTOR* handle, __wwn wwn, bool byDomain) {
    if (byDomain) {
        void* got = nullptr;
        int rc = dscGetDomainID(handle, wwn.bytes, &got);
        if (got != nullptr) freeMemoryObject(got);
        return rc != 0;
    }
    ms_gswitch_msg* info = nullptr;
    int rc = switchGetInfo(handle, wwn.bytes, &info);
    // The reply is read only after a 0 code with a block present; the raw state goes through
    // stateCode first, because STATE_OFFLINE is a record code and not the number the switch
    // reports.
    bool offline = rc == 0 && info != nullptr && switchlevel::stateCode(info->state) == STATE_OFFLINE;
    if (info != nullptr) freeMemoryObject(info);
    return offline;
}

// Asks the switch for its ports and hangs them under the module.
template <class P>
int portListHierarchy(SanElement& self, _CONX_DESCRIPTOR* handle, sdd* module, __wwn wwn, int level,
                      bool counters, PortListFailure failure) {
    void* got = nullptr;
    int rc = 0;
    // Only the busy code leads to another try. Attempts count from 1, so the list is asked for at
    // most BUSY_TRIES times, and the pause also follows the last busy answer before the busy code
    // is returned. Any other failure leaves the loop at once through the switch below.
    for (int attempt = 1;; ++attempt) {
        got = nullptr;
        rc = dscGetPortList(handle, wwn.bytes, &got);
        if (rc == 0) break;
        // A failed call may still have left a block, which has to be released before the next try
        // overwrites the pointer.
        if (got != nullptr) {
            freeMemoryObject(got);
            got = nullptr;
        }
        if (rc == ERR_FABRIC_LOGICAL_BUSY) {
            busyPause();
            if (attempt >= BUSY_TRIES) return ERR_FABRIC_LOGICAL_BUSY;
            continue;
        }
        switch (failure) {
        case PortListFailure::tolerateUnreachableByDomain:
            // The two codes are tested first, so the extra domain query goes to the switch only
            // for the remaining failures.
            if (rc == ERR_FABRIC_CHANGE_UNSTABLE || rc == ERR_INVALID_LOGIN || isSwitchUnreachable(handle, wwn, true))
                return 0;
            return rc;
        case PortListFailure::tolerateOffline:
            return isSwitchUnreachable(handle, wwn, false) ? 0 : rc;
        case PortListFailure::strict:
            return rc;
        }
        return rc;
    }
    // A success code without a reply is treated as a failed connection, not as a switch with no
    // ports.
    if (got == nullptr) return ERR_CONX_FAILED;
    TnxListHead* list = static_cast<TnxListHead*>(got);
    DscIEElement const* entries = static_cast<DscIEElement const*>(list->elements);
    // A missing element array or a negative count gives an empty loop, so such a reply ends with 0
    // and no ports under the module.
    int count = entries == nullptr ? 0 : std::max(list->count, 0);
    for (int i = 0; i < count; ++i) {
        // Entries with a zero WWN make no port but still use up their position: with entries A,
        // zero, B the ports get the indexes 0 and 2.
        if (isZeroWWN(entries[i].name)) continue;
        __wwn port = toWWN(entries[i].name);
        sdd* object = makePort<P>(self, module, port, level, i);
        // A port that could not be created is passed over here and the rest of the list still goes
        // in; olderMessageHierarchy stops with ERR_NO_MEMORY in the same case.
        if (object != nullptr && counters) makePortCounters(self, port);
    }
    // The entries point into the reply, so it can be released only after the last port has been
    // made.
    freeMemoryObject(got);
    return 0;
}

// The modules and ports of a discovery message at levels 22600 and 33000.
template <class M, class P>
int messageHierarchy(Switch& self, sdd* switchObject, ms_gsw_msg* message, int level, bool indexPorts) {
    // Works from the message alone and asks the switch nothing. Each module carries a first and a
    // last index into the message's one flat array of port WWNs, and each port found in that range
    // becomes a child of the module.
    __wwn wwn = toWWN(message->wwn);
    // A null array counts as empty whatever length goes with it, so no later index can reach
    // through a null pointer.
    uint32_t modules = message->modules.modules_val == nullptr ? 0 : message->modules.modules_len;
    // Held as a signed 64-bit number so that it compares correctly with the signed range ends
    // below, which may be negative.
    int64_t ports = message->wwns.wwns_val == nullptr ? 0 : message->wwns.wwns_len;
    // Tested before the first module is created, so a message with too many modules leaves the
    // object tree as it was.
    if (modules > MAX_PORT_MODULES) return ERR_ACCESS_ERROR;
    Session* session = self.GetSession();
    // Each module's ports go into its "setPort" together, once they are made.
    std::vector<sdd*> made;
    for (uint32_t m = 0; m < modules; ++m) {
        // Modules are numbered upward from the message's base: with word 1 and three modules the
        // numbers are 1, 2 and 3.
        unsigned long number = static_cast<unsigned long>(message->word) + m;
        sdd* module = self.CreateObject(TYPE_PORT_MODULE, wwn, number);
        if (module == nullptr) return ERR_NO_MEMORY;
        if (module->getVerObj() == nullptr) {
            M* made = new M(self.GetSession());
            made->SetLevel(level);
            if (indexPorts) made->SetSubLevel(self.GetSubLevel());
            module->setVerObj(made);
        }
        link(switchObject, "setPortModules", module);
        int64_t first = message->modules.modules_val[m].v1;
        int64_t last = message->modules.modules_val[m].v2;
        // A range of 0 to 0 is read as a module without ports: the module stays linked to the
        // switch and its "setPort" is not touched.
        if (first == 0 && last == 0) continue;
        made.clear();
        size_t count = 0;
        // Counts the ports of the range that the array really holds. With 16 ports and a range of
        // 8 to 20 it is min(20, 15) - 8 + 1 = 8; a negative or too large first index, or a last
        // one below the first, leaves 0.
        if (first >= 0 && first < ports && last >= first)
            count = static_cast<size_t>(std::min(last, ports - 1) - first + 1);
        made.reserve(count);
        // The whole run is announced to the session before the loop creates its ports one by one.
        if (session != nullptr && count > 0) session->PrefetchObjects(TYPE_PORT, &message->wwns.wwns_val[first], count);
        // The module's port level objects in one block.
        PortLevelBlock levels(count, sizeof(P));
        int rc = 0;
        for (int64_t p = first; p <= last; ++p) {
            // Ends at the first index outside the array, which agrees with the count above: the
            // range 8 to 20 of 16 ports stops at 16 after eight ports, the number of level objects
            // the block was sized for.
            if (p < 0 || p >= ports) break;
            __wwn port = toWWN(message->wwns.wwns_val[p]);
            sdd* object =
                makeChildPort<P>(self, module, port, level, indexPorts ? static_cast<int>(p) : -1, &levels);
            // Leaves the loop instead of returning, so that the ports already made still get their
            // counters and their place in "setPort" before the error is returned below.
            if (object == nullptr) {
                rc = ERR_NO_MEMORY;
                break;
            }
            made.push_back(object);
            object->add("PortType", PORT_TYPE_UNKNOWN);
        }
        // The ports made are the run from the first: their counters together.
        if (!made.empty() && session != nullptr) session->AddPortCounters(&message->wwns.wwns_val[first], made.size());
        module->addSet("setPort", made.data(), made.size());
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- the record ---------------------------------------------------------------

// What every level's BuildObject starts from.
struct Build {
    std::string text;          // the requested identifier's text
    sdd* object = nullptr;     // the switch
    _CONX_DESCRIPTOR* handle = nullptr;
    __wwn wwn{};
    std::string fabricOID;
};

// Fills the build's common part and stops at the first thing missing. The output is cleared before
// any other step, so a caller sees null after each later failure. The switch must already be in
// the object tree, as it is looked up here and not created.
int beginBuild(Switch& self, OID_t const& oid, ObjTypeGeneric** out, Build& b) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    b.text = kvr::oidText(oid);
    b.object = self.FindObject(b.text);
    if (b.object == nullptr) return ERR_INVALID_SWITCH;
    void* handle = nullptr;
    int rc = GetCnxHdl(b.object, &handle);
    if (rc != 0) return rc;
    b.handle = static_cast<_CONX_DESCRIPTOR*>(handle);
    void const* wwn = b.object->get("WWN");
    if (wwn == nullptr) return ERR_INVALID_SWITCH;
    b.wwn = toWWN(wwn);
    // Without a session the fabric identifier stays an empty text, and fillTail then writes the
    // record's owner from that empty text.
    if (self.GetSession() != nullptr) b.fabricOID = self.GetSession()->GetFabricOIDText();
    return 0;
}

// The identifier of a child's "OID" attribute, with the session id.
void childOid(OID_t& field, sdd* child, uint32_t session) {
    std::string text;
    // The field keeps its former content when there is no child or the child has no "OID"
    // attribute.
    if (child != nullptr && child->get("OID", text)) kvr::setOid(field, text, session);
}

// Steps shared by every level once the level's fields are filled: head,
// domain, owner, port-module list, level, picture.
void fillTail(Switch& self, Build& b, ObjTypeSwitch* r, OID_t* modules, size_t room, char const* moduleSet,
              OID_t const& oid) {
    // Runs after the level's own fields are in place: the domain, the firmware text and the model
    // are read back from the record here, so calling it earlier would work from fields not yet
    // filled.
    uint32_t session = self.GetSessionID();
    r->objType = TYPE_SWITCH;
    kvr::setOid(r->oid, b.text, session);
    self.SetDomainId(r->DomainId);
    kvr::setOid(r->Owner, b.fabricOID, session);
    r->PortModule = modules;
    std::string member;
    size_t written = 0;
    // The module set only grows while the switch may now report fewer
    // modules: never more entries than the block holds, the last one empty.
    while (written + 1 < room && b.object->setNext(moduleSet, member)) kvr::setOid(modules[written++], member, session);
    switchlevel::SetSwitchLevel(r->FirmwareVersion.text, r);
    std::string picture;
    // The model may fill its field without a terminator, so its length is bounded by the field
    // size.
    std::string model(r->Model.text, strnlen(r->Model.text, sizeof r->Model.text));
    // The picture is optional; when it cannot be made the record is still handed out, with its
    // picture identifier not set.
    if (self.CreateGIFObject(oid, picture, model) == 0) kvr::setOid(r->SwitchGIF, picture, session);
}

int handOut(ObjTypeSwitch* r, kvr::RecordBlock& block, ObjTypeGeneric** out) {
    // The role taken from the reply holds for an online switch only. In any other state it is
    // replaced here, which is why each level's BuildObject ends through this function.
    if (r->SwitchState != STATE_ONLINE) r->SwitchRole = ROLE_NOT_ONLINE;
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// The fields shared by the first and second information forms.
template <class M>
void copyCommon(ObjTypeSwitch* r, M const* m) {
    // Both reply forms name these fields alike, so one template serves them. Texts are copied with
    // the size of the source field as the limit, since a field from the switch need not end in a
    // terminator.
    r->objType = TYPE_SWITCH;
    std::memcpy(r->WWN, m->wwn, sizeof r->WWN);
    r->DomainId = static_cast<uint16_t>(m->domain_id);
    // Any role other than 0 is taken as the principal one.
    r->SwitchRole = m->role != 0 ? ROLE_PRINCIPAL : ROLE_OTHER;
    copyText(r->InBandAddr, sizeof r->InBandAddr, m->inband_addr, sizeof m->inband_addr);
    copyText(r->OutBandAddr, sizeof r->OutBandAddr, m->outband_addr, sizeof m->outband_addr);
    copyText(r->InBandNetMask, sizeof r->InBandNetMask, m->inband_netmask, sizeof m->inband_netmask);
    copyText(r->OutBandNetMask, sizeof r->OutBandNetMask, m->outband_netmask, sizeof m->outband_netmask);
    copyText(r->IPGateway, sizeof r->IPGateway, m->ip_gateway, sizeof m->ip_gateway);
    r->IsManageable = m->manageable != 0 ? 1 : 0;
    r->SwitchState = switchlevel::stateCode(m->state);
    r->SwitchStatus = static_cast<uint16_t>(m->status);
    r->SwitchId = m->switch_id;
    r->SwitchTime = static_cast<int32_t>(m->switch_time);
    // This is the value the first form keeps; CopySwitchAttr2 writes the reported zone over it
    // after this function returns.
    r->SwitchTimeZone = 0;
    copyText(r->VendorName, m->vendor_name, sizeof m->vendor_name);
    copyText(r->Model, m->model, sizeof m->model);
    copyText(r->FirmwareVersion, m->firmware_version, sizeof m->firmware_version);
    copyText(r->SwitchName, m->switch_name, sizeof m->switch_name);
    copyText(r->LoginName, sizeof r->LoginName, m->login_name, sizeof m->login_name);
    // The switch's password is never handed out.
    std::memset(r->LoginPassword, 0, sizeof r->LoginPassword);
    r->ZoningInstalled = static_cast<int32_t>(m->zoning_installed);
    r->MaxNumberOfModules = static_cast<uint16_t>(m->max_modules);
}

// The ";"-separated entries of a switch text (as the record lists them).
std::vector<std::string> splitList(char const* text, size_t size) {
    std::vector<std::string> out;
    if (text == nullptr) return out;
    // The tokenizer works on a writable buffer, so it gets a private copy and the reply stays
    // intact. The length is limited to the size of the source field, in case the text has no
    // terminator.
    std::string copy(text, strnlen(text, size));
    char* position = nullptr;
    for (char* token = StringUtil::strtok_vstl(&copy[0], ";", &position); token != nullptr;
         token = StringUtil::strtok_vstl(nullptr, ";", &position))
        out.emplace_back(token);
    return out;
}

// The three address lists of a third-form reply.
struct SwitchLists {
    std::vector<std::string> nameServers;
    std::vector<std::string> syslog;
    std::vector<std::string> sntp;
    // Copies the entries into strings of its own, so the lists stay usable independently of the
    // reply. A null syslog array or a null time-server text gives an empty list.
    explicit SwitchLists(ms_gswitch_msg_ng const* m) {
        nameServers = splitList(m->dns_servers, sizeof m->dns_servers);
        if (m->syslog_ip.syslog_ip_val != nullptr)
            for (u_int i = 0; i < m->syslog_ip.syslog_ip_len; ++i)
                syslog.emplace_back(reinterpret_cast<char const*>(m->syslog_ip.syslog_ip_val[i]),
                                    strnlen(reinterpret_cast<char const*>(m->syslog_ip.syslog_ip_val[i]), 16));
        // This text is reached through a pointer, so its size cannot be taken with sizeof and an
        // explicit limit of 1024 is used.
        if (m->sntp_address != nullptr) sntp = splitList(m->sntp_address, 1024);
    }
};

// No room is passed in: the target must hold at least as many entries as the list.
// Switch_3_0::BuildObject reserves one more than that for each list. A null target is skipped.
void fillAddresses(OrvAddrText* list, std::vector<std::string> const& entries) {
    if (list == nullptr) return;
    for (size_t i = 0; i < entries.size(); ++i) copyText(list[i], sizeof list[i], entries[i].c_str(), entries[i].size());
}

// Security statistics and enclosure children of levels 22600 and 33000.
template <class Stats>
void securityAndEnclosure(Switch& self, Build& b, ObjTypeSwitch* r, char const* firmware, bool newest) {
    // The firmware text comes from the record itself, so the level's copy step must have run
    // before this. Each child is optional, and one that cannot be created leaves its record field
    // unset.
    uint32_t session = self.GetSessionID();
    if (Switch_2_0::IsSecuritySupported(firmware) == 1) {
        sdd* child = self.CreateObject(TYPE_SECURITY_STATS, b.wwn);
        if (child != nullptr) {
            link(b.object, "setSecurityStats", child);
            bindIfNone<Stats>(child, self.GetSession(), 0);
            childOid(r->SecurityStats, child, session);
        }
    }
    if (Switch_2_0::IsEnclosureSupported(firmware) == 1) {
        sdd* child = self.CreateObject(TYPE_ENCLOSURE, b.wwn);
        if (child != nullptr) {
            link(b.object, "setEnclosureObject", child);
            childOid(r->EnclosureObject, child, session);
            // The version attributes are written only together with the level object, so a later
            // build with other firmware does not change them on an enclosure that already has one.
            if (child->getVerObj() == nullptr) {
                child->setVerObj(new SwitchEnclosure_2_0(self.GetSession()));
                // At the newest level the firmware goes in as the target version; at the other
                // level the target is "0.0" and the firmware is kept in "SFVersion" instead.
                if (newest) {
                    child->add("TargetVersion", std::string(firmware));
                } else {
                    child->add("TargetVersion", std::string("0.0"));
                    child->add("SFVersion", std::string(firmware));
                }
            }
        }
    }
}

// The physical switch group of levels 22600 and 33000, as the switch names
// its own group: entered (or refreshed) under the group identifier of the
// switch's WWN and listed in the switch's "setPhysSwitchGroup". A switch
// whose group cannot be read or has no name keeps no group object. Read only
// when a call asks for the group (Switch_2_0::ReadPhysicalGroup), never by
// the switch's record.
void physicalGroup(Switch& self, Build& b) {
    msapi_sgget_resp_t* got = nullptr;
    std::string name;
    if (switchGetSGroup(b.handle, b.wwn.bytes, &got) == 0 && got != nullptr)
        name.assign(got->name, strnlen(got->name, sizeof got->name));
    if (got != nullptr) freeMemoryObject(got);
    // An empty name covers three cases alike: a failed read, a success without a reply, and a
    // group with no name. In each of them an object left from an earlier read is removed, so the
    // tree does not go on showing a group the switch no longer reports.
    if (name.empty()) {
        std::string text;
        WWNUtil::keyFromTypeWWN(TYPE_SWITCH_GROUP, b.wwn, text);
        sdd* stale = self.FindObject(text);
        if (stale != nullptr) forgetSwitchGroup(self.GetSession(), stale, text);
        return;
    }
    sdd* group = self.CreateObject(TYPE_SWITCH_GROUP, b.wwn);
    if (group == nullptr) return;
    group->addExact("PhysGroupName", name);
    link(b.object, "setPhysSwitchGroup", group);
    bindIfNone<LogSanElement>(group, self.GetSession(), 0);
}

// The log and SNMP children of level 33000.
void logsAndSnmp(Switch& self, Build& b, ObjTypeSwitch* r, OID_t const& oid) {
    uint32_t session = self.GetSessionID();
    struct LogChild {
        unsigned short type;
        OID_t* field;
        bool error;
    } logs[] = {{TYPE_ERROR_LOG, &r->SwitchErrorLog, true}, {TYPE_SUPPORT_LOG, &r->SwitchSupportLog, false}};
    for (LogChild const& log : logs) {
        OID_t id;
        std::memset(&id, 0, sizeof id);
        // The log's identifier is derived from the switch's own and the log type, so the same
        // switch leads to the same two log objects on each build.
        OIDUtil::createOID(&id, log.type, &oid);
        std::string text = kvr::oidText(id);
        sdd* child = self.CreateObject(log.type, text);
        // A log that cannot be created is left out with its field unset; the other log and the
        // SNMP child are still tried.
        if (child == nullptr) continue;
        if (child->getVerObj() == nullptr) {
            if (log.error)
                child->setVerObj(new SwitchErrorLog(self.GetSession(), b.object));
            else
                child->setVerObj(new SwitchSupportLog(self.GetSession(), b.object));
        }
        kvr::setOid(*log.field, text, session);
    }
    OID_t snmp;
    WWNUtil::WWNtoOID(WWNAddress(b.wwn.bytes), &snmp, TYPE_SNMP_CFG);
    std::string text = kvr::oidText(snmp);
    // Written from the identifier itself, before the child object is made and whether or not that
    // succeeds.
    kvr::setOid(r->SNMPCfg, text, session);
    sdd* child = self.CreateObject(TYPE_SNMP_CFG, text);
    if (child != nullptr && child->getVerObj() == nullptr) child->setVerObj(new SNMPCfg(self.GetSession(), b.object));
}

// ---- level 12200: the switch's discovery queries ---------------------------------

int getSwitchDomainIdAttr(_CONX_DESCRIPTOR* handle, sdd* object, __wwn wwn) {
    void* got = nullptr;
    int rc = dscGetDomainID(handle, wwn.bytes, &got);
    if (rc == 0 && got != nullptr) object->add("DomainId", static_cast<unsigned short>(*static_cast<uint32_t*>(got)));
    if (got != nullptr) freeMemoryObject(got);
    return errTranslation(rc);
}

int getSwitchInBandAddrAttr(_CONX_DESCRIPTOR* handle, sdd* object, __wwn wwn) {
    void* got = nullptr;
    int rc = dscGetInBandMgmtAddr(handle, wwn.bytes, &got);
    if (rc == 0 && got != nullptr) object->add("InBandAddr", *static_cast<uint32_t*>(got));
    if (got != nullptr) freeMemoryObject(got);
    return errTranslation(rc);
}

int getSwitchNameAttr(_CONX_DESCRIPTOR* handle, sdd* object, __wwn wwn) {
    void* got = nullptr;
    int rc = dscGetIELogicalName(handle, wwn.bytes, &got);
    if (rc == 0 && got != nullptr) {
        char const* text = static_cast<char const*>(got);
        // Accepts a name whose terminator lies within the first 256 bytes: 255 characters are
        // stored, 256 are not and the attribute stays as it was. The test also keeps the string
        // constructor from reading past that limit.
        if (strnlen(text, 256) <= 255) object->add("SwitchName", std::string(text));
    }
    if (got != nullptr) freeMemoryObject(got);
    return errTranslation(rc);
}

// A switch-information reply, released with its own function.
template <class R>
struct SwitchReply {
    R* value = nullptr;
    void (*release)(R*) = nullptr;
    SwitchReply() = default;
    // The destructor releases the reply, so a copy would release the same block twice.
    SwitchReply(SwitchReply const&) = delete;
    SwitchReply& operator=(SwitchReply const&) = delete;
    ~SwitchReply() {
        if (value != nullptr) release(value);
    }
};

// Gives freeMemoryObject the typed signature that SwitchReply expects of its release function.
void releaseBlock(ms_gswitch_msg* reply) { freeMemoryObject(reply); }

// Asks the switch of the build for its information: 0, the call's code
// translated, or -56 when the reply reports more modules than any switch has.
template <class R, class Call, class Count>
int readSwitch(Call call, void (*release)(R*), Build const& b, SwitchReply<R>& reply, Count modules) {
    // Set before the call, because the reply's destructor uses it for whatever block the call
    // leaves, even one that comes with an error code.
    reply.release = release;
    int rc = call(b.handle, b.wwn.bytes, &reply.value);
    if (rc != 0) return errTranslation(rc);
    if (reply.value == nullptr) return ERR_CONX_FAILED;
    // The limit also protects the callers, which size their module list as the reported count plus
    // one and, at the later levels, create one object per reported module.
    return modules(reply.value) > MAX_PORT_MODULES ? ERR_ACCESS_ERROR : 0;
}

// The common start of every level's record build: the switch object, its
// connection handle and WWN, then the level's own steps.
template <class Body>
int buildRecord(Switch& self, OID_t const& id, ObjTypeGeneric** out, Body body) {
    // The body runs only after beginBuild has succeeded, so it may use the switch object, the
    // handle and the WWN without testing them again.
    return guardedBuild(out, [&]() -> int {
        Build b;
        int rc = beginBuild(self, id, out, b);
        return rc != 0 ? rc : body(b);
    });
}

}  // namespace

// ---- levels ---------------------------------------------------------------------

namespace switchlevel {

// Decides from the characters at 0, 1 and 3; the one between the two version digits is not looked
// at. "v2.2" gives 12200, "v2.4" 12300, "v2.6" 22600, "v3.0" 13020, "v3.1" 33000, "v4.0" 22600 and
// "v4.1" 33000. A text without a leading v, an empty one or null gives 12200.
int levelOfFirmware(char const* f, size_t length) {
    auto at = [&](size_t i) -> signed char {
        // Yields a character only when it lies inside the given length and no terminator comes
        // before it; otherwise '\0', which then fails the digit comparisons. Short texts such as
        // "v2" are therefore handled without reading past their end.
        return (f != nullptr && i < length && strnlen(f, i + 1) > i) ? static_cast<signed char>(f[i]) : '\0';
    };
    signed char f0 = at(0), f1 = at(1), f3 = at(3);
    if (f0 != 'v' && f0 != 'V') return 12200;
    if (f1 == '2') {
        if (f3 == '2') return 12200;
        if (f3 == '3' || f3 == '4' || f3 == '5') return 12300;
        if (f3 > '5') return 22600;
        return 12000;
    }
    if (f1 == '3') {
        if (f3 == '0') return 13020;
        return f3 > '0' ? 33000 : 12000;
    }
    if (f1 == '4') {
        if (f3 == '0') return 22600;
        return f3 > '0' ? 33000 : 12000;
    }
    return f1 > '4' ? 33000 : 12000;
}

void SetSwitchLevel(char const* firmware, ObjTypeSwitch* record) {
    if (record == nullptr) return;
    // Four characters are all that levelOfFirmware looks at, and a null text is passed with length
    // 0.
    record->APIVersion = levelOfFirmware(firmware, firmware == nullptr ? 0 : 4);
}

// Turns the state number of a reply into the record's code: 1 becomes 560 and 4 becomes 563, while
// 5 and 6 stay as they are. Numbers from 7 up become 0, the same as a reported 0.
uint16_t stateCode(uint32_t reported) {
    static const uint16_t table[7] = {0, 560, 561, 562, 563, 5, 6};
    return reported < 7 ? table[reported] : 0;
}

}  // namespace switchlevel

int Switch_2_0::IsEnclosureSupported(char const* firmware) {
    if (firmware == nullptr) return 0;
    char const* f = (firmware[0] == 'v' || firmware[0] == 'V') ? firmware + 1 : firmware;
    // Compares three characters as text after an optional v: "v3.0.2" gives 0, "v3.1.0" and "v4.0"
    // give 1. Null gives 0.
    return std::strncmp(f, "3.1", 3) >= 0 ? 1 : 0;
}

int Switch_2_0::IsSecuritySupported(char const* firmware) {
    if (firmware == nullptr) return 1;
    char const* f = (firmware[0] == 'v' || firmware[0] == 'V') ? firmware + 1 : firmware;
    // Only versions starting with 4.0 answer 0; older and newer ones answer 1, and so does a null
    // text, unlike in IsEnclosureSupported.
    return std::strncmp(f, "4.0", 3) == 0 ? 0 : 1;
}

Switch::~Switch() = default;

// Finds or makes the picture object of a switch and writes its identifier. It refuses an
// identifier whose object is unknown, has no "OID" or is not a switch, and in that case leaves
// pictureOID alone.
int Switch::CreateGIFObject(OID_t oid, std::string& pictureOID, std::string& model) {
    std::string text = kvr::oidText(oid);
    sdd* object = FindObject(text);
    std::string stored;
    unsigned short type = 0;
    if (object == nullptr || !object->get("OID", stored) || !object->get("ObjType", &type) || type != TYPE_SWITCH)
        return ERR_BAD_OBJECT;
    char head[8];
    std::snprintf(head, sizeof head, "%04x", ORV_OBJTYPE_SWITCH_GIF);
    // The picture's identifier is the picture type as four hexadecimal digits followed by the
    // switch's identifier text, so it can be worked out again on each call and used to look for an
    // existing picture.
    pictureOID = head + text;
    // An existing picture is kept as it is, with the model it was first given; the identifier has
    // already been written for the caller.
    if (FindObject(pictureOID) != nullptr) return 0;
    sdd* picture = CreateObject(ORV_OBJTYPE_SWITCH_GIF, pictureOID);
    if (picture == nullptr) return ERR_BAD_OBJECT;
    bindLevelObject(picture, new SwitchGIF(GetSession()));
    picture->add("Model", model);
    picture->add("OID", pictureOID);
    return 0;
}

// ---- hierarchy ---------------------------------------------------------------------

namespace {

// The single module and the port list of a switch asked by its WWN.
template <class M, class P>
int askedHierarchy(SanElement& self, void* handle, sdd* switchObject, char* wwn, int level, bool counters,
                   PortListFailure failure) {
    // The module is created before the switch is asked for its ports, so it stays linked under the
    // switch even when the port-list read fails.
    if (wwn == nullptr || switchObject == nullptr) return ERR_INVALID_PARAMETER;
    __wwn w = toWWN(wwn);
    sdd* module = singleModule<M>(self, switchObject, w, level);
    if (module == nullptr) return ERR_NO_MEMORY;
    return portListHierarchy<P>(self, static_cast<_CONX_DESCRIPTOR*>(handle), module, w, level, counters, failure);
}

}  // namespace

// Asks the switch by WWN and makes no counters. A failed port-list read still gives 0 when the
// switch proves unreachable, leaving it with its module and no new ports.
int Switch_2_2::GetSwitchHierarchy(void* handle, sdd* switchObject, char* wwn) {
    return askedHierarchy<PortModule_2_2, Port_2_2>(*this, handle, switchObject, wwn, 12200, false,
                                                    PortListFailure::tolerateUnreachableByDomain);
}

// Differs from Switch_2_2 in two ways: each port also gets its counter objects, and a failed read
// is excused only when the switch itself reports that it is offline.
int Switch_2_3::GetSwitchHierarchy(void* handle, sdd* switchObject, char* wwn) {
    return askedHierarchy<PortModule_2_3, Port_2_3>(*this, handle, switchObject, wwn, 12300, true,
                                                    PortListFailure::tolerateOffline);
}

namespace {

template <class M, class P>
int olderMessageHierarchy(SanElement& self, void* handle, sdd* switchObject, ms_gsw_msg* message, int level,
                          bool counters, PortListFailure failure) {
    if (message == nullptr || switchObject == nullptr) return ERR_INVALID_PARAMETER;
    __wwn w = toWWN(message->wwn);
    sdd* module = singleModule<M>(self, switchObject, w, level);
    if (module == nullptr) return ERR_NO_MEMORY;
    u_int ports = message->wwns.wwns_val == nullptr ? 0 : message->wwns.wwns_len;
    // A message that names no ports is not taken as proof that there are none: the switch is asked
    // for its list instead, and the failure rule applies to that read alone.
    if (ports == 0)
        return portListHierarchy<P>(self, static_cast<_CONX_DESCRIPTOR*>(handle), module, w, level, counters, failure);
    for (u_int i = 0; i < ports; ++i) {
        __wwn port = toWWN(message->wwns.wwns_val[i]);
        sdd* object = makePort<P>(self, module, port, level, static_cast<int>(i));
        if (object == nullptr) return ERR_NO_MEMORY;
        // The port type is set on this path but not for ports that come from the asked list.
        object->add("PortType", PORT_TYPE_UNKNOWN);
        if (counters) makePortCounters(self, port);
    }
    return 0;
}

}  // namespace

int Switch_2_2::BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) {
    return olderMessageHierarchy<PortModule_2_2, Port_2_2>(*this, handle, switchObject, message, 12200, false,
                                                           PortListFailure::tolerateUnreachableByDomain);
}

// Uses the strict rule for the fallback read, so an offline switch gives an error here where
// GetSwitchHierarchy would answer 0.
int Switch_2_3::BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) {
    return olderMessageHierarchy<PortModule_2_3, Port_2_3>(*this, handle, switchObject, message, 12300, true,
                                                           PortListFailure::strict);
}

// The connection handle is left unnamed because everything comes from the message. The ports get
// no index at this level, unlike in Switch_3_0.
int Switch_2_0::BuildSwitchHierarchy(void*, sdd* switchObject, ms_gsw_msg* message) {
    if (message == nullptr || switchObject == nullptr) return ERR_INVALID_PARAMETER;
    return messageHierarchy<PortModule_2_0, Port_2_0>(*this, switchObject, message, 22600, false);
}

int Switch_3_0::BuildSwitchHierarchy(void*, sdd* switchObject, ms_gsw_msg* message) {
    if (message == nullptr || switchObject == nullptr) return ERR_INVALID_PARAMETER;
    // Passing true gives each port its position in the message's whole port array as its index,
    // not its position within the module, and gives each new module the sub level of the switch.
    int rc = messageHierarchy<PortModule_3_0, Port_3_0>(*this, switchObject, message, 33000, true);
    if (rc != 0) return rc;
    std::string oid;
    switchObject->get("OID", oid);
    // The FICON port map is set up from the same message once the hierarchy is complete; a failed
    // hierarchy returns earlier and leaves the map alone.
    FICONManager::instance()->initPortMap(GetSession(), oid, message);
    return 0;
}

// ---- records --------------------------------------------------------------------------

int Switch_2_2::BuildObject(OID_t id, ObjTypeGeneric** o) {
    // This level has no single information reply, so the record is put together from separate
    // discovery queries. Each stores its answer on the switch object, from where the record takes
    // it.
    return buildRecord(*this, id, o, [&](Build& b) -> int {
        Switch_2_2& self = *this;
        // Made first so that "setPortModules" has an entry when fillTail lists the modules, even
        // if the hierarchy was not built before.
        if (singleModule<PortModule_2_2>(self, b.object, b.wwn, 0) == nullptr) return ERR_NO_MEMORY;
        // The parts are first reserved, which gives offsets, then allocated as one block, and only
        // after that turned into pointers with at. A part reserved after allocate would not be in
        // the block.
        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypeSwitch));
        // Two entries: the single module and the empty one that ends the list.
        size_t modules = block.reserve(2 * sizeof(OID_t));
        if (!block.allocate()) return ERR_NO_MEMORY;
        ObjTypeSwitch* r = block.at<ObjTypeSwitch>(fixed);
        discoverVendor(b.object, &b.wwn);
        std::string vendor;
        if (b.object->get("VendorName", vendor)) copyText(r->VendorName, vendor);
        int domain = getSwitchDomainIdAttr(b.handle, b.object, b.wwn);
        unsigned short domainId = 0;
        if (domain == 0) b.object->get("DomainId", &domainId);
        r->DomainId = domainId;
        int address = getSwitchInBandAddrAttr(b.handle, b.object, b.wwn);
        uint32_t switchId = 0;
        if (address == 0) b.object->get("InBandAddr", &switchId);
        r->SwitchId = switchId;
        // Both queries have run by now. When both failed, the code of the domain query is the one
        // returned, and no record is handed out.
        if (domain != 0) return domain;
        if (address != 0) return address;
        std::memcpy(r->WWN, b.wwn.bytes, sizeof r->WWN);
        sdd* fabric = self.GetSession() == nullptr ? nullptr : self.GetSession()->FindFabricObject();
        void const* fabricWWN = fabric == nullptr ? nullptr : fabric->get("WWN");
        // The switch whose WWN equals that of the fabric is the principal one; without a session,
        // a fabric object or a fabric WWN the role is the other one.
        r->SwitchRole =
            (fabricWWN != nullptr && std::memcmp(fabricWWN, b.wwn.bytes, 8) == 0) ? ROLE_PRINCIPAL : ROLE_OTHER;
        void* ports = nullptr;
        // The port list is read just to see whether the switch answers; its content is not used,
        // and a failure marks the switch as not manageable without failing the record.
        r->IsManageable = dscGetPortList(b.handle, b.wwn.bytes, &ports) == 0 ? 1 : 0;
        if (ports != nullptr) freeMemoryObject(ports);
        r->SwitchState = 560;
        r->SwitchStatus = 1;
        std::string name;
        // A name that cannot be read leaves the field unset, and the record is still built, unlike
        // with the domain and the address.
        if (getSwitchNameAttr(b.handle, b.object, b.wwn) == 0 && b.object->get("SwitchName", name))
            copyText(r->SwitchName, name);
        r->ZoningInstalled = 0;
        r->MaxNumberOfModules = 1;
        fillTail(self, b, r, block.at<OID_t>(modules), 2, "setPortModules", id);
        return handOut(r, block, o);
    });
}

int Switch_2_3::BuildObject(OID_t id, ObjTypeGeneric** o) {
    return buildRecord(*this, id, o, [&](Build& b) -> int {
        Switch_2_3& self = *this;
        if (singleModule<PortModule_2_3>(self, b.object, b.wwn, 0) == nullptr) return ERR_NO_MEMORY;
        // Owns the reply until the body returns, so every return below releases it, and the record
        // must copy what it needs instead of pointing into it.
        SwitchReply<ms_gswitch_msg> got;
        int rc = readSwitch(switchGetInfo, releaseBlock, b, got,
                        [](ms_gswitch_msg const* m) -> uint32_t { return m->max_modules; });
        if (rc != 0) return rc;
        ms_gswitch_msg* reply = got.value;
        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypeSwitch));
        // One entry per reported module and one to end the list; readSwitch has already bounded
        // the count, so the sum cannot wrap.
        size_t room = reply->max_modules + 1;
        size_t modules = block.reserve(room * sizeof(OID_t));
        if (!block.allocate()) return ERR_NO_MEMORY;
        ObjTypeSwitch* r = block.at<ObjTypeSwitch>(fixed);
        self.CopySwitchAttr(r, reply);
        fillTail(self, b, r, block.at<OID_t>(modules), room, "setPortModules", id);
        return handOut(r, block, o);
    });
}

int Switch_2_3::CopySwitchAttr(ObjTypeSwitch* record, ms_gswitch_msg* reply) {
    copyCommon(record, reply);
    return 0;
}

int Switch_2_0::ReadPhysicalGroup(OID_t const& id) {
    // The guard expects a record pointer, but this call makes no record: the pointer stays null
    // and serves only to satisfy beginBuild.
    ObjTypeGeneric* none = nullptr;
    return guardedBuild(&none, [&]() -> int {
        Build b;
        int rc = beginBuild(*this, id, &none, b);
        if (rc != 0) return rc;
        physicalGroup(*this, b);
        return 0;
    });
}

int Switch_2_0::CopySwitchAttr2(ObjTypeSwitch* r, ms_gswitch_msg2* m) {
    // Fills the common fields first; the time zone set there to 0 is replaced on the next line, so
    // the order matters.
    copyCommon(r, m);
    r->SwitchTimeZone = m->time_zone == 2 ? 0 : static_cast<int32_t>(m->time_zone);
    // The reported capabilities are moved to the record's number ranges by fixed offsets: a
    // reported 1 becomes 9 for hardware zoning and 17 for software zoning.
    r->HWZoningCapabilities = static_cast<uint16_t>(m->hw_zoning_caps + 8);
    r->SWZoningCapabilities = static_cast<uint16_t>(m->sw_zoning_caps + 16);
    r->CurrentZoningEnforcement = 0;
    r->TrunkingCapable = static_cast<int32_t>(m->trunking_capable);
    // BuildObject of this level and of Switch_3_0 replace this value afterwards with the answer of
    // isKtEventEnabled.
    r->KestruneEventsEnable = static_cast<int32_t>(m->kt_events_enable);
    r->ValidCertificateInstalled = static_cast<int32_t>(m->valid_cert_installed);
    // A serial number made of a lone newline counts as none and is stored as an empty text.
    if (strnlen(m->mfg_serial_number, sizeof m->mfg_serial_number) == 1 && m->mfg_serial_number[0] == '\n')
        copyText(r->MfgSerialNumber, "", 0);
    else
        copyText(r->MfgSerialNumber, m->mfg_serial_number, sizeof m->mfg_serial_number);
    r->QLSwitchEnabled = m->ql_switch_enabled != 0 ? 1 : 0;
    unsigned char const* partner = reinterpret_cast<unsigned char const*>(m->ql_partner_wwn);
    // A zero partner WWN means there is no partner: the identifier is then cleared and the flag
    // set to 0, so the two agree in both cases.
    if (!isZeroWWN(partner)) {
        WWNUtil::WWNtoOID(WWNAddress(partner), &r->QLPartner, TYPE_SWITCH);
        r->QLPartner.sessionId = GetSessionID();
        r->QLPartnerEnabled = 1;
    } else {
        std::memset(&r->QLPartner, 0, sizeof r->QLPartner);
        r->QLPartnerEnabled = 0;
    }
    std::memcpy(r->QLAlpaBitmap, m->ql_alpa_bitmap, sizeof r->QLAlpaBitmap);
    copyText(r->MfgName, m->mfg_name, sizeof m->mfg_name);
    copyText(r->MfgModel, m->mfg_model, sizeof m->mfg_model);
    return 0;
}

int Switch_3_0::CopySwitchAttr3(ObjTypeSwitch* r, ms_gswitch_msg_ng* m) {
    // The third form contains a whole second-form reply, so that part is copied by the earlier
    // level's method.
    CopySwitchAttr2(r, &m->sw);
    r->BeaconEnable = m->beacon_enable;
    r->UpTime = static_cast<int32_t>(m->up_time);
    copyText(r->BootUpReason, m->boot_reason, sizeof m->boot_reason);
    r->LastConfigChangeTime = static_cast<int32_t>(m->last_config_change);
    r->RLSServiceEnable = m->rls_enable;
    r->PortLogEnable = m->port_log_enable;
    r->DomainConfirmed = static_cast<uint32_t>(m->domain_confirmed);
    r->MSCapability = m->ms_capability;
    copyText(r->DomainName, m->domain_name, sizeof m->domain_name);
    // The lists are split again here from the same reply that BuildObject measured, so their sizes
    // match the reserved room. The three list pointers must already be set in the record, as
    // fillAddresses skips a null one.
    SwitchLists lists(m);
    fillAddresses(r->NameServerAddrSet, lists.nameServers);
    fillAddresses(r->SysLogDIP, lists.syslog);
    fillAddresses(r->SNTPAddress, lists.sntp);
    return 0;
}

int Switch_2_0::BuildObject(OID_t id, ObjTypeGeneric** o) {
    return buildRecord(*this, id, o, [&](Build& b) -> int {
        Switch_2_0& self = *this;
        SwitchReply<ms_gswitch_msg2> got;
        int rc = readSwitch(switchGetInfo2, freeGSwitchInfo2, b, got,
                        [](ms_gswitch_msg2 const* m) -> uint32_t { return m->max_modules; });
        if (rc != 0) return rc;
        ms_gswitch_msg2* reply = got.value;
        // Makes sure each reported module exists before fillTail lists them. The numbers run on
        // from the reply's base: a base of 1 with two modules gives 1 and 2.
        for (uint32_t m = 0; m < reply->max_modules; ++m) {
            sdd* module = self.CreateObject(TYPE_PORT_MODULE, b.wwn, static_cast<unsigned long>(reply->reserved3) + m);
            if (module == nullptr) return ERR_NO_MEMORY;
            bindIfNone<PortModule_2_0>(module, self.GetSession(), 22600);
            link(b.object, "setPortModules", module);
        }
        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypeSwitch));
        size_t room = reply->max_modules + 1;
        size_t modules = block.reserve(room * sizeof(OID_t));
        if (!block.allocate()) return ERR_NO_MEMORY;
        ObjTypeSwitch* r = block.at<ObjTypeSwitch>(fixed);
        r->VersionMark = 3;
        self.CopySwitchAttr2(r, reply);
        // Must follow CopySwitchAttr2, which writes the switch's own value into the same field.
        r->KestruneEventsEnable = isKtEventEnabled(b.wwn.bytes);
        securityAndEnclosure<SecurityStats>(self, b, r, r->FirmwareVersion.text, false);
        fillTail(self, b, r, block.at<OID_t>(modules), room, "setPortModules", id);
        return handOut(r, block, o);
    });
}

int Switch_3_0::BuildObject(OID_t id, ObjTypeGeneric** o) {
    return buildRecord(*this, id, o, [&](Build& b) -> int {
        Switch_3_0& self = *this;
        SwitchReply<ms_gswitch_msg_ng> got;
        int rc = readSwitch(switchGetInfo3, free_gswitch_msg_ng, b, got,
                        [](ms_gswitch_msg_ng const* m) -> uint32_t { return m->sw.max_modules; });
        if (rc != 0) return rc;
        ms_gswitch_msg_ng* reply = got.value;
        uint32_t count = reply->sw.max_modules;
        long slot = static_cast<long>(reply->sw.reserved3);
        for (uint32_t m = 0; m < count; ++m, ++slot) {
            // Slots 5 and 6 are passed over when the count reaches 5: starting at 1 with eight
            // modules, the numbers are 1, 2, 3, 4, 7, 8, 9 and 10.
            if (slot == 5) slot = 7;
            sdd* module = self.CreateObject(TYPE_PORT_MODULE, b.wwn, static_cast<unsigned long>(slot));
            if (module == nullptr) return ERR_NO_MEMORY;
            if (module->getVerObj() == nullptr) {
                PortModule_3_0* made = new PortModule_3_0(self.GetSession());
                made->SetLevel(33000);
                made->SetSubLevel(self.GetSubLevel());
                module->setVerObj(made);
            }
            // The modules go into "setPortModule" at this level, and fillTail is given the same
            // name below; the two must agree or the record would list other modules than these.
            link(b.object, "setPortModule", module);
        }
        // Banner and FICON mode before the block is sized.
        std::string banner;
        bool hasBanner = false;
        char* text = nullptr;
        // The banner is optional: a failed read leaves it out of the record without failing the
        // build, and a block left by the call is released either way.
        if (secGetBanner(b.handle, b.wwn.bytes, &text) == 0 && text != nullptr) {
            banner = text;
            hasBanner = true;
        }
        if (text != nullptr) freeMemoryObject(text);
        int idid = 0, ficon = 0;
        // An offline switch is not asked for its FICON mode; both values then stay 0 in the
        // record.
        if (switchlevel::stateCode(reply->sw.state) != STATE_OFFLINE)
            FICONManager::instance()->getMode(self.GetSession(), reinterpret_cast<char*>(b.wwn.bytes), &idid,
                                              &ficon);
        // Split before the block is allocated because the number of entries decides how much room
        // each list needs.
        SwitchLists lists(reply);
        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypeSwitch));
        size_t room = count + 1;
        size_t modules = block.reserve(room * sizeof(OID_t));
        // One entry more than the list holds, so there is an unfilled entry after the last
        // address, and an empty list still gets a place in the block.
        size_t dns = block.reserve((lists.nameServers.size() + 1) * sizeof(OrvAddrText));
        size_t syslog = block.reserve((lists.syslog.size() + 1) * sizeof(OrvAddrText));
        // The 0 is a mere placeholder when there is no banner; hasBanner guards its one use below.
        // The extra byte is for the terminator.
        size_t bannerAt = hasBanner ? block.reserve(banner.size() + 1) : 0;
        size_t sntp = block.reserve((lists.sntp.size() + 1) * sizeof(OrvAddrText));
        if (!block.allocate()) return ERR_NO_MEMORY;
        ObjTypeSwitch* r = block.at<ObjTypeSwitch>(fixed);
        r->VersionMark = 3;
        r->IDIDEnable = static_cast<uint16_t>(idid);
        r->FICONCapable = ficon;
        // These three pointers have to be set before CopySwitchAttr3 runs, since it fills the
        // lists through them.
        r->NameServerAddrSet = block.at<OrvAddrText>(dns);
        r->SysLogDIP = block.at<OrvAddrText>(syslog);
        r->SNTPAddress = block.at<OrvAddrText>(sntp);
        self.CopySwitchAttr3(r, reply);
        r->KestruneEventsEnable = isKtEventEnabled(b.wwn.bytes);
        if (hasBanner) {
            r->SecureBanner = block.at<char>(bannerAt);
            std::memcpy(r->SecureBanner, banner.c_str(), banner.size() + 1);
        }
        // Follows the copy step, which fills the firmware text that decides about the two
        // children.
        securityAndEnclosure<SecurityStats_3_0>(self, b, r, r->FirmwareVersion.text, true);
        if (self.GetSubLevel() != SUB_LEVEL_NO_LOGS) logsAndSnmp(self, b, r, id);
        fillTail(self, b, r, block.at<OID_t>(modules), room, "setPortModule", id);
        r->VersionMark = 7;
        // A failure here discards the finished record: the code is returned and the caller's
        // pointer stays null, because only handOut sets it.
        int parity = self.BuildTelnetParityObject(&id, r, b.object);
        if (parity != 0) return parity;
        return handOut(r, block, o);
    });
}
