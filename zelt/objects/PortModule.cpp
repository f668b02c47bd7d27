// Port module records: the single module of a level-12200 or 12300 switch
// (all of its ports) and the slots of the newer levels, each re-reading its
// ports from the switch and giving them the port level object of its level.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"
#include "zelt/session/OrvApiUtil.h"

using namespace objmodel;

namespace {

const int ERR_INVALID_PORTMODULE = -22;

const uint16_t MODULE_STATE_DEFAULT = 3665;
const uint16_t MODULE_STATUS_DEFAULT = 3681;
// Readings a record can count (PortModuleNumTempSensors is 16 bits).
const uint32_t MAX_READINGS = 0xFFFF;

// The API port-type code of an FC-GS port type of the switch's port list.
// The slot form (levels 22600, 33000) gives N_Port and NL_Port 320 as well.
unsigned short portTypeCode(uint32_t code, bool slotForm) {
    switch (code) {
    case 0x81: return 321;
    case 0x82: return 322;
    case 0x84: return 323;
    case 0x85: return 326;
    case 0x01: return slotForm ? 320 : 324;
    case 0x02: return slotForm ? 320 : 325;
    default: return 320;
    }
}

void link(sdd* module, sdd* port) {
    module->addSet("setPort", port);
    port->addSet("setParent", module);
}

// The entries of a port list answer, empty when it holds none.
struct PortList {
    void* block = nullptr;
    DscIEElement const* entries = nullptr;
    int count = 0;
    PortList() = default;
    PortList(PortList const&) = delete;
    PortList& operator=(PortList const&) = delete;
    ~PortList() {
        if (block != nullptr) freeMemoryObject(block);
    }
    int read(void* handle, __wwn* wwn) {
        int rc = dscGetPortList(static_cast<_CONX_DESCRIPTOR*>(handle), wwn->bytes, &block);
        if (rc != 0 || block == nullptr) return rc;
        TnxListHead const* head = static_cast<TnxListHead const*>(block);
        entries = static_cast<DscIEElement const*>(head->elements);
        count = entries == nullptr ? 0 : std::max(head->count, 0);
        return 0;
    }
};

// What a module's switch calls need: the connection handle of its switch
// (the lookup's code when there is none) and the switch WWN the module
// carries (-22 without one).
int moduleAccess(sdd* sw, sdd* module, void** handle, __wwn* wwn) {
    int rc = GetCnxHdl(sw, handle);
    if (rc != 0) return rc;
    void const* bytes = module->get("WWN");
    if (bytes == nullptr) return ERR_INVALID_PORTMODULE;
    *wwn = toWWN(bytes);
    return 0;
}

// The module once its record is built, with its "setPort" members; when it
// is gone meanwhile, null with the record freed and *out null.
sdd* moduleAfterBuild(SanElement& self, OID_t const& oid, ObjTypeGeneric** out, std::vector<std::string>& members) {
    std::string text = kvr::oidText(oid);
    sdd* module = self.FindObject(text);
    if (module == nullptr) {
        orvFreeObject(*out);
        *out = nullptr;
        return nullptr;
    }
    module->setGetAll("setPort", members);
    return module;
}

// A beacon text's number: the decimal digits among its first two characters,
// up to the first other character.
uint16_t beaconNumber(char const* text, size_t size) {
    uint16_t value = 0;
    for (size_t i = 0; i < 2 && i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
    return value;
}

}  // namespace

// ---- levels 12200 and 12300 ------------------------------------------------------------

int PortModule_2_2::readPortList(void* handle, sdd* module, __wwn* wwn, int* count, Listed* current) {
    if (count != nullptr) *count = 0;
    if (module == nullptr || wwn == nullptr || count == nullptr) return ERR_INVALID_PARAMETER;
    PortList list;
    int rc = list.read(handle, wwn);
    if (rc != 0) return errTranslation(rc);
    int counted = 0;
    for (int i = 0; i < list.count; ++i) {
        __wwn port = toWWN(list.entries[i].name);
        if (!isGoodWWN(&port, "GPL")) continue;
        ++counted;
        sdd* object = CreateObject(TYPE_PORT, port);
        if (object == nullptr) return ERR_NO_MEMORY;
        link(module, object);
        object->add("PortType", portTypeCode(list.entries[i].type, false));
        std::string id;
        if (current != nullptr && object->get("OID", id)) current->emplace_back(id, i);
    }
    *count = counted;
    return 0;
}

int PortModule_2_2::do_GPL(void* handle, sdd* module, __wwn* wwn, int* count) {
    return readPortList(handle, module, wwn, count, nullptr);
}

int PortModule_2_2::buildListRecord(OID_t const& oid, ObjTypeGeneric** out, Listed* current) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    return guardedBuild(out, [&]() -> int {
        std::string text = kvr::oidText(oid);
        sdd* module = FindObject(text);
        if (module == nullptr) return ERR_INVALID_PORTMODULE;
        std::string parent = firstSetMember(module, "setParent");
        sdd* sw = parent.empty() ? nullptr : FindObject(parent);
        void* handle = nullptr;
        __wwn wwn{};
        int rc = moduleAccess(sw, module, &handle, &wwn);
        if (rc != 0) return rc;
        Listed listed;
        int count = 0;
        rc = readPortList(handle, module, &wwn, &count, &listed);
        if (rc != 0) return rc;

        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypePortModule));
        size_t ports = block.reserve((static_cast<size_t>(count) + 1) * sizeof(OID_t));
        if (!block.allocate()) return ERR_NO_MEMORY;
        ObjTypePortModule* r = block.at<ObjTypePortModule>(fixed);
        uint32_t session = GetSessionID();
        r->objType = TYPE_PORT_MODULE;
        kvr::setOid(r->oid, text, session);
        kvr::setOid(r->Owner, parent.substr(0, 20), session);
        r->ModuleSlotNumber = 0;
        r->ModulePortCount = static_cast<uint16_t>(count);
        r->StartSwitchPortIndex = 0;
        r->PortModuleState = MODULE_STATE_DEFAULT;
        r->PortModuleStatus = MODULE_STATUS_DEFAULT;
        r->Port = block.at<OID_t>(ports);
        // "setPort" only grows while the switch may now list fewer ports: the
        // array, sized for the ports listed now, holds the members (in set
        // order) that the list still names, never more than its room.
        std::map<std::string, int> now(listed.begin(), listed.end());
        std::vector<std::string> members;
        module->setGetAll("setPort", members);
        size_t written = 0;
        for (std::string const& member : members) {
            if (written >= static_cast<size_t>(count)) break;
            if (now.count(member) != 0) kvr::setOid(r->Port[written++], member, session);
        }
        if (current != nullptr) current->swap(listed);
        *out = static_cast<ObjTypeGeneric*>(block.release());
        return 0;
    });
}

int PortModule_2_2::_BuildObject(OID_t oid, ObjTypeGeneric** out) { return buildListRecord(oid, out, nullptr); }

template <class P>
int PortModule_2_2::buildAndBindPorts(OID_t const& oid, ObjTypeGeneric** out, int level) {
    Listed listed;
    int rc = buildListRecord(oid, out, &listed);
    if (rc != 0) return rc;
    return guardedBuild(out, [&]() -> int {
        std::vector<std::string> members;
        if (moduleAfterBuild(*this, oid, out, members) == nullptr) return ERR_INVALID_PORTMODULE;
        std::map<std::string, int> position(listed.begin(), listed.end());
        for (std::string& member : members) {
            sdd* port = FindObject(member);
            if (port == nullptr || port->getVerObj() != nullptr) continue;
            P* made = new P(GetSession());
            made->SetLevel(level);
            auto at = position.find(member);
            if (at != position.end()) made->SetPortIndex(at->second);
            port->setVerObj(made);
        }
        return 0;
    });
}

int PortModule_2_2::BuildObject(OID_t oid, ObjTypeGeneric** out) { return buildAndBindPorts<Port_2_2>(oid, out, 12200); }

int PortModule_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) { return buildAndBindPorts<Port_2_3>(oid, out, 12300); }

// ---- levels 22600 and 33000: slots -----------------------------------------------------

int PortModule_2_0::GetPortModuleNumber(OID_t* oid) {
    if (oid == nullptr) return 0;
    std::string text = kvr::oidText(*oid);
    unsigned type = 0, w[8] = {}, number = 0;
    int read = std::sscanf(text.c_str(), "%04x%02x%02x%02x%02x%02x%02x%02x%02x%08x", &type, &w[0], &w[1], &w[2],
                           &w[3], &w[4], &w[5], &w[6], &w[7], &number);
    return read == 10 ? static_cast<int>(number) : 0;
}

void PortModule_2_0::free_ms_slot_resp(ms_slot_resp* reply) {
    if (reply != nullptr) free_slot_resp(reply);
}

namespace {

// The port keeps a level object of exactly class P at that level and
// sub-level, its index set (index >= 0); any other is replaced by a new P
// with the index (or the one replaced had, for -1).
template <class P>
void bindPortOf(SanElement& module, sdd* port, int level, int subLevel, int index) {
    SanElement* now = port->getVerObj();
    if (now != nullptr && typeid(*now) == typeid(P) && now->GetLevel() == level && now->GetSubLevel() == subLevel) {
        if (index >= 0) static_cast<P*>(now)->SetPortIndex(index);
        return;
    }
    Port const* old = dynamic_cast<Port const*>(now);
    P* made = new P(module.GetSession());
    made->SetLevel(level);
    made->SetSubLevel(subLevel);
    made->SetPortIndex(index >= 0 ? index : old == nullptr ? -1 : old->GetPortIndex());
    bindLevelObject(port, made);
}

}  // namespace

void PortModule_2_0::bindPort(sdd* port, int index) { bindPortOf<Port_2_0>(*this, port, 22600, 0, index); }

void PortModule_3_0::bindPort(sdd* port, int index) {
    bindPortOf<Port_3_0>(*this, port, 33000, GetSubLevel(), index);
}

int PortModule_2_0::GetPortsByPortModule(void* handle, sdd* module, __wwn* wwn, int first, int last) {
    if (module == nullptr || wwn == nullptr) return ERR_INVALID_PARAMETER;
    PortList list;
    int rc = list.read(handle, wwn);
    // The links are replaced with no switch call between.
    module->clearSet("setPort");
    if (rc != 0) return rc;
    // Only a range within the list: entries past its end are never read.
    if (last == 0 || first < 0 || last < 0 || first >= list.count || last >= list.count) return 0;
    for (int i = first; i <= last; ++i) {
        __wwn port = toWWN(list.entries[i].name);
        if (!isGoodWWN(&port, "GPL")) continue;
        sdd* object = CreateObject(TYPE_PORT, port);
        if (object == nullptr) return ERR_NO_MEMORY;
        link(module, object);
        bindPort(object, i);
        object->add("PortType", portTypeCode(list.entries[i].type, true));
    }
    return 0;
}

namespace {

// A slot reply, freed with the module's own release on every path.
struct SlotReply {
    PortModule_2_0& owner;
    ms_slot_resp* reply = nullptr;
    explicit SlotReply(PortModule_2_0& o) : owner(o) {}
    SlotReply(SlotReply const&) = delete;
    SlotReply& operator=(SlotReply const&) = delete;
    ~SlotReply() { owner.free_ms_slot_resp(reply); }
};

}  // namespace

int PortModule_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    return guardedBuild(out, [&]() -> int {
        int number = GetPortModuleNumber(&oid);
        std::string text = kvr::oidText(oid);
        sdd* module = FindObject(text);
        if (module == nullptr) return ERR_INVALID_PORTMODULE;
        sdd* sw = parentOf(*this, module);
        // The module's ports are re-linked in one step once the switch has
        // answered (GetPortsByPortModule): a build of another thread that
        // reads them while this one waits on the switch finds them as they
        // were. A failure before that leaves the module without ports.
        struct UnlessRelinked {
            sdd* module;
            bool relinked;
            ~UnlessRelinked() {
                if (!relinked) module->clearSet("setPort");
            }
        } relink{module, false};
        void* handle = nullptr;
        __wwn wwn{};
        int rc = moduleAccess(sw, module, &handle, &wwn);
        if (rc != 0) return rc;
        SlotReply got(*this);
        rc = getPortModuleInfo(static_cast<_CONX_DESCRIPTOR*>(handle), wwn.bytes, &got.reply);
        if (rc != 0) return errTranslation(rc);
        if (got.reply == nullptr) return ERR_NOT_FOUND;
        ms_portinfo const* slot = nullptr;
        if (got.reply->modules.modules_val != nullptr)
            for (u_int i = 0; i < got.reply->modules.modules_len && slot == nullptr; ++i)
                if (got.reply->modules.modules_val[i].v[0] == number) slot = &got.reply->modules.modules_val[i];
        if (slot == nullptr) return ERR_NOT_FOUND;
        int first = slot->v[3], last = slot->v[4];
        rc = GetPortsByPortModule(handle, module, &wwn, first, last);
        relink.relinked = true;
        if (rc != 0) return errTranslation(rc);
        // A slot whose last index is 0, or below its first, has no port.
        int64_t count = last == 0 ? 0 : std::max<int64_t>(0, static_cast<int64_t>(last) - first + 1);

        std::vector<std::string> members;
        module->setGetAll("setPort", members);
        uint32_t readings = slot->ports.ports_val == nullptr ? 0 : std::min<uint32_t>(slot->ports.ports_len, MAX_READINGS);
        kvr::RecordBlock block;
        size_t fixed = block.reserve(sizeof(ObjTypePortModule));
        size_t ports = block.reserve((members.size() + 1) * sizeof(OID_t));
        size_t values = block.reserve((static_cast<size_t>(readings) + 1) * sizeof(int32_t));
        if (!block.allocate()) return ERR_NO_MEMORY;
        ObjTypePortModule* r = block.at<ObjTypePortModule>(fixed);
        uint32_t session = GetSessionID();
        r->VersionMark = 3;
        r->objType = TYPE_PORT_MODULE;
        kvr::setOid(r->oid, text, session);
        r->ModuleSlotNumber = static_cast<uint16_t>(number);
        r->ModulePortCount = static_cast<uint16_t>(count);
        r->StartSwitchPortIndex = static_cast<uint16_t>(first);
        r->PortModuleState = slot->v[1] == 0 ? MODULE_STATE_DEFAULT : static_cast<uint16_t>(slot->v[1]);
        r->PortModuleStatus = slot->v[2] == 0 ? MODULE_STATUS_DEFAULT : static_cast<uint16_t>(slot->v[2]);
        r->Port = block.at<OID_t>(ports);
        kvr::fillOids(r->Port, members, session);
        kvr::setOid(r->Owner, textAttr(sw, "OID"), session);
        copyText(r->PortModulePartNumber, slot->text1, sizeof slot->text1);
        copyText(r->PortModuleSN, slot->text2, sizeof slot->text2);
        copyText(r->PortModuleOEMSN, slot->text4, sizeof slot->text4);
        copyText(r->PortModuleRevision, slot->text5, sizeof slot->text5);
        copyText(r->PortModuleMfgDate, slot->text7, sizeof slot->text7);
        r->PortModuleNumTempSensors = static_cast<uint16_t>(readings);
        r->PortModuleTempSensorValueSet = block.at<int32_t>(values);
        if (readings > 0)
            std::memcpy(r->PortModuleTempSensorValueSet, slot->ports.ports_val, readings * sizeof(int32_t));
        r->PortModuleBeaconEnable = beaconNumber(slot->text6, sizeof slot->text6);
        *out = static_cast<ObjTypeGeneric*>(block.release());
        return 0;
    });
}

int PortModule_3_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    int rc = PortModule_2_0::BuildObject(oid, out);
    if (rc != 0) return rc;
    return guardedBuild(out, [&]() -> int {
        // Gone meanwhile: no record is left behind with the failure.
        std::vector<std::string> members;
        if (moduleAfterBuild(*this, oid, out, members) == nullptr) return ERR_INVALID_OBJ;
        for (std::string& member : members) {
            sdd* port = FindObject(member);
            if (port != nullptr) bindPort(port, -1);
        }
        reinterpret_cast<ObjTypePortModule*>(*out)->VersionMark = 7;
        return 0;
    });
}
