// Fabric discovery.
#include "zelt/objects/Fabric.h"

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "foundation/CallWindow.h"
#include "foundation/VersionUtil.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Switch.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const int32_t DISCOVERY_DEPTH = 256;
const size_t VERSION_TEXT = 256;

bool isLetterPrefix(char c) { return c == 'v' || c == 'V' || c == 'a' || c == 'A'; }

void freeElementList(void* list) {
    if (list != nullptr) freeMemoryObject(list);
}

// Reads the interconnect-element list, trying again while the fabric is
// busy: 0 with the list, or an API code.
int readElementList(_CONX_DESCRIPTOR* handle, void** list) {
    for (int attempt = 1;; ++attempt) {
        void* got = nullptr;
        int rc = dscGetIEList(handle, &got);
        if (rc == 0) {
            if (got == nullptr) return ERR_CONX_FAILED;
            *list = got;
            return 0;
        }
        freeElementList(got);
        if (rc != ERR_FABRIC_LOGICAL_BUSY) return errTranslation(rc);
        busyPause();
        if (attempt >= BUSY_TRIES) return ERR_FABRIC_LOGICAL_BUSY;
    }
}

// The switch level class of a level, bound to the switch (replacing the one
// before), with its level field and, where the class keeps it, sub-level.
Switch* bindSwitchLevel(Session* session, sdd* sw, int level, int subLevel) {
    Switch* element = nullptr;
    switch (level) {
    case 12300:
        element = new Switch_2_3(session);
        element->SetLevel(12300);
        element->SetSubLevel(subLevel);
        break;
    case 22600:
        element = new Switch_2_0(session);
        element->SetLevel(22600);
        break;
    case 33000:
        element = new Switch_3_0(session);
        element->SetLevel(33000);
        element->SetSubLevel(subLevel);
        break;
    default:
        element = new Switch_2_2(session);
        element->SetLevel(12200);
        break;
    }
    bindLevelObject(sw, element);
    return element;
}

// A switch's level is never above the proxy's.
int underProxy(int level, int proxyLevel) {
    if (proxyLevel == 13020) return 13020;
    return level > proxyLevel ? proxyLevel : level;
}

template <class Level22600, class Level33000, class Other>
void replaceLevel(Session* session, sdd* object, int level) {
    SanElement* element;
    if (level == 22600)
        element = new Level22600(session);
    else if (level == 33000)
        element = new Level33000(session);
    else
        element = new Other(session);
    element->SetLevel(level);
    bindLevelObject(object, element);
}

uint16_t nPortType(unsigned char code) {
    switch (code) {
    case 0x01: return 324;  // N_Port
    case 0x02: return 325;  // NL_Port
    case 0x81: return 321;  // F_Port
    case 0x82: return 322;  // FL_Port
    case 0x84: return 323;  // E_Port
    case 0x85: return 326;  // B_Port
    default: return 320;
    }
}

// The level and sub-level a switch's discovery message gives by its version
// word (generation in the high byte, model letter in the low byte); false
// for generation 0, whose level only the switch itself tells.
bool levelOfVersionWord(int32_t versionWord, int* level, int* subLevel) {
    uint32_t word = static_cast<uint32_t>(versionWord);
    uint32_t major = (word >> 24) & 0xff;
    char model = static_cast<char>(word & 0xff);
    if (major > 1) {
        *subLevel = 22600;
        *level = major == 2 ? 22600 : 33000;
        if (model == 'm' || model == 'M') *subLevel = 30000;
        return true;
    }
    if (major == 1) {
        *level = 12300;
        *subLevel = 13020;
        return true;
    }
    return false;
}

// Levels whose switch builds its hierarchy from the message alone, never
// through the handle (Switch_2_0 and Switch_3_0); the older levels list the
// ports of a message without any.
bool buildsWithoutCalls(int level) { return level == 22600 || level == 33000; }

// The switch elements of the fabric's discovery answer, handed one by one to
// 'step' as they are decoded, while the switch still sends the rest.
// 'accept' first judges each answer by its length and first element: false
// builds nothing of it. An answer that carries a failure status or another
// command's arm builds nothing either. A call sent again after an earlier
// try reached 'step' builds nothing more: its answer is built as a whole
// afterwards. What 'step' leaves unbuilt (it sets no *built) is listed for
// after the call; a failure of 'step' (or an exception, which cannot leave a
// decoding) ends the builds of the answer and is answered by outcome().
class SwitchesAsDecoded final : public ReplyElementVisitor {
public:
    using Accept = std::function<bool(u_int count, ms_gsw_msg const& first)>;
    using Step = std::function<int(ms_gsw_msg& message, bool* built)>;
    SwitchesAsDecoded(Accept accept, Step step) : accept_(std::move(accept)), step_(std::move(step)) {}

    xdrproc_t elementRoutine() const override { return reinterpret_cast<xdrproc_t>(xdr_ms_gsw_msg); }

    void sendBegins(void const* record) noexcept override {
        if (stepped_) sentAgain_ = true;
        record_ = static_cast<ms_result const*>(record);
        accepted_ = stopped_ = false;
        visited_ = 0;
        deferred_.clear();
    }

    void element(char const* element, u_int index, u_int count) noexcept override {
        if (sentAgain_ || record_ == nullptr) return;
        try {
            ms_gsw_msg message = *reinterpret_cast<ms_gsw_msg const*>(element);
            if (index == 0)
                accepted_ = record_->status == 0 && record_->resp.code == MS_DISCOVER_FABRIC &&
                            accept_(count, message);
            if (!accepted_ || stopped_) return;
            message.value = 0;  // as in the answer's copy
            stepped_ = true;
            bool built = false;
            int rc = step_(message, &built);
            if (rc != 0) {
                stop(rc);
                return;
            }
            if (!built) deferred_.push_back(index);
            visited_ = index + 1;
        } catch (std::bad_alloc const&) {
            stop(ERR_NO_MEMORY);
        } catch (...) {
            failure_ = std::current_exception();
            stop(ERR_NO_MEMORY);
        }
    }

    // The last answer, of 'listed' switches, went through 'step' (up to a
    // failure, or all of it).
    bool builtThisAnswer(u_int listed) const {
        return !sentAgain_ && accepted_ && (stopped_ || visited_ == listed);
    }
    std::vector<u_int> const& deferred() const { return deferred_; }
    int outcome() const {
        if (failure_) std::rethrow_exception(failure_);
        return rc_;
    }

private:
    void stop(int rc) {
        stopped_ = true;
        rc_ = rc;
    }

    Accept accept_;
    Step step_;
    ms_result const* record_ = nullptr;
    bool stepped_ = false, sentAgain_ = false, accepted_ = false, stopped_ = false;
    u_int visited_ = 0;
    std::vector<u_int> deferred_;
    int rc_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

Fabric::~Fabric() = default;

sdd* Fabric::FabricSwitch(sdd* fabric, __wwn wwn) {
    sdd* sw = CreateObject(TYPE_SWITCH, wwn);
    if (sw == nullptr) return nullptr;
    std::string fabricOID;
    fabric->get("OID", fabricOID);
    sw->clearSet("setParent");  // a fabric that merged is kept under its new key
    sw->addSet("setParent", fabricOID);
    fabric->addSet("setSwitch", sw);
    return sw;
}

int Fabric::CreateZCapsObject(sdd*) { return ERR_NOT_SUPPORTED; }

int Fabric::CreateSCapsObject(sdd*) { return ERR_NOT_SUPPORTED; }

void Fabric::ConvertSwitchVersion(int* level, int* subLevel, std::string const& firmware) {
    if (level == nullptr || subLevel == nullptr) return;
    *level = 0;
    *subLevel = 0;
    // Every 2.2 text, "v2.2.0" and "v2.2.1" as well, is the 2.2 generation:
    // such a switch cannot answer quick discovery.
    if (firmware == "v2.2" || firmware.compare(0, 5, "v2.2.") == 0) {
        *level = 12200;
        return;
    }
    if (firmware == "v2.3") {
        *level = 12300;
        return;
    }
    int compatible = VersionUtil::Is2_3CompatibleFirmware(firmware);
    if (compatible > 0) {
        *level = 12300;
        if (compatible == 2) *subLevel = 13020;
        return;
    }
    std::string four = firmware.substr(0, 4);
    if (four.compare("v3.1") >= 0 && firmware.substr(0, 2).compare("v4") < 0) {
        *level = 33000;
        return;
    }
    if (four.compare("v4.1") >= 0) {
        *level = 33000;
        return;
    }
    *level = 22600;
}

int Fabric::FindSwitchVersion(void* handle, char* wwn, int* level, int* subLevel, char* text) {
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    std::string firmware;
    for (int attempt = 1;; ++attempt) {
        char* reply = nullptr;
        int rc = getSFVersion(h, reinterpret_cast<unsigned char*>(wwn), &reply);
        if (rc == 0) {
            if (reply == nullptr) {
                firmware = "v2.3";
            } else {
                firmware.assign(reply, strnlen(reply, VERSION_TEXT - 1));
                freeMemoryObject(reply);
            }
            break;
        }
        if (reply != nullptr) freeMemoryObject(reply);
        if (rc != ERR_FABRIC_LOGICAL_BUSY) {
            firmware = "v2.2";  // a switch that does not tell its firmware is of the oldest kind
            break;
        }
        busyPause();
        if (attempt >= BUSY_TRIES) return ERR_FABRIC_LOGICAL_BUSY;
    }
    ConvertSwitchVersion(level, subLevel, firmware);
    if (text != nullptr) {
        std::memcpy(text, firmware.c_str(), firmware.size() + 1);
    }
    return 0;
}

int Fabric::DiscoverFabricHierarchy(void* handle, sdd* fabric) {
    if (fabric == nullptr) return ERR_INVALID_PARAMETER;
    try {
        _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
        if (h == nullptr) return ERR_INVALID_PARAMETER;
        int fabricLevel = 22600;
        void* list = nullptr;
        int rc = readElementList(h, &list);
        if (rc != 0) return rc;
        // The switches the discovery reply must list: the list's switch
        // elements (kind 1); hubs and other elements are no switches.
        TnxListHead* head = static_cast<TnxListHead*>(list);
        int switchCount = 0;
        auto const* elements = static_cast<DscIEElement const*>(head->elements);
        for (int i = 0; elements != nullptr && i < head->count; ++i)
            if (elements[i].type == 1) ++switchCount;

        int proxyLevel = 0, subLevel = 0;
        char text[VERSION_TEXT] = {0};
        rc = FindSwitchVersion(h, reinterpret_cast<char*>(h->switchWWN), &proxyLevel, &subLevel, text);
        if (rc != 0) {
            freeElementList(list);
            return rc;
        }
        if (proxyLevel == 22600 && std::strncmp(text, "v2.6", 4) != 0 && std::strncmp(text, "v4.0", 4) != 0) {
            int word = 0;
            if (getAPIversion(h, h->switchWWN, &word) == 0 && ((static_cast<uint32_t>(word) >> 24) & 0xff) > 2)
                proxyLevel = 33000;
        }
        fabric->add("ProxySwitchVersion", std::string(text));

        if (proxyLevel == 33000 || proxyLevel == 22600)
            rc = DiscoverFabricQuick(h, fabric, switchCount, proxyLevel, &fabricLevel);
        else
            rc = DiscoverFabricSlow(h, fabric, list, proxyLevel, &fabricLevel);
        InitAdvancedSupport(proxyLevel, text);

        if (rc == 0) {
            Fabric* element;
            unsigned short version;
            switch (fabricLevel) {
            case 12300: element = new Fabric_2_3(GetSession()); version = 12300; break;
            case 22600: element = new Fabric_2_0(GetSession()); version = 22600; break;
            case 33000: element = new Fabric_3_0(GetSession()); version = 33000; break;
            default: element = new Fabric_2_2(GetSession()); version = 12200; break;
            }
            element->SetLevel(version);
            element->SetProxyLevel(proxyLevel);
            fabric->add("fabVersion", version);
            bindLevelObject(fabric, element);
        }
        freeElementList(list);
        BuildLogicalHierarchy(h, fabric);
        return rc;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}

int Fabric::DiscoverFabricQuick(void* handle, sdd* fabric, int switchCount, int proxyLevel, int* fabricLevel) {
    int rc = DiscoverSwitchHierarchyQuick(handle, fabric, switchCount, proxyLevel, fabricLevel);
    if (rc != 0) return rc;
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    for (int attempt = 1; attempt <= BUSY_TRIES; ++attempt) {
        int32_t count = 0;
        snsSimpleEntryStruct* entries = nullptr;
        rc = snsGetNsAll(h, &count, &entries);
        if (rc == ERR_FABRIC_LOGICAL_BUSY) {
            if (attempt < BUSY_TRIES) busyPause();
            continue;
        }
        if (rc != 0) return 0;  // a name server that cannot be read leaves the fabric without devices
        if (count < 0 || (count > 0 && entries == nullptr)) {
            if (entries != nullptr) freeMemoryObject(reinterpret_cast<char*>(entries) - 4);
            return ERR_CONX_FAILED;
        }
        // An empty name server is a fabric without devices. Each entry
        // makes an N-port, a node and a device.
        if (Session* session = GetSession()) session->ReserveObjects(3 * static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) BuildNSEntry(entries[i]);
        if (entries != nullptr) freeMemoryObject(reinterpret_cast<char*>(entries) - 4);
        return 0;
    }
    return 0;
}

int Fabric::DiscoverFabricSlow(void* handle, sdd* fabric, void* elementList, int proxyLevel, int* fabricLevel) {
    return DiscoverSwitchHierarchySlow(handle, fabric, elementList, proxyLevel, fabricLevel);
}

int Fabric::DiscoverSwitchHierarchyQuick(void* handle, sdd* fabric, int switchCount, int proxyLevel,
                                         int* fabricLevel) {
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    *fabricLevel = 22600;
    Session* session = GetSession();

    // One listed switch at its level: its level object bound, its hierarchy
    // built from its message.
    auto buildAt = [&](sdd* sw, ms_gsw_msg* message, int level, int subLevel) -> int {
        level = underProxy(level, proxyLevel);
        Switch* element = bindSwitchLevel(GetSession(), sw, level, subLevel);
        int rc = element->BuildSwitchHierarchy(h, sw, message);
        if (rc != 0) return rc;
        if (level < *fabricLevel) *fabricLevel = level;
        return 0;
    };
    // The same, the level asked from the switch where the message does not
    // tell it.
    auto buildListed = [&](ms_gsw_msg* message) -> int {
        sdd* sw = CreateObject(TYPE_SWITCH, toWWN(message->wwn));  // made and linked before
        if (sw == nullptr) return ERR_NO_MEMORY;
        int level = 0, subLevel = 0;
        if (!levelOfVersionWord(message->version_word, &level, &subLevel)) {
            int rc = FindSwitchVersion(h, message->wwn, &level, &subLevel, nullptr);
            if (rc != 0) return rc;
        }
        return buildAt(sw, message, level, subLevel);
    };

    // A new session's switches are built as the answer is decoded
    // (docs/threads.md). The opening holds the session's lock across that
    // call instead of giving it up (keepLock below): the lock comes before
    // the connection's, and the builds inside the call only take further
    // levels of it, never the lock itself while the connection's is held. No
    // other thread waits for it meanwhile: the session is not registered
    // yet. A switch whose build calls the switch (its level asked, or its
    // ports listed) is left for after the call, the connection being busy
    // with it until then.
    bool reserved = false;
    std::unique_ptr<SwitchesAsDecoded> stream;
    if (buildAsDecoded_ && session != nullptr && session->GetSessionMutex().heldByCaller()) {
        stream.reset(new SwitchesAsDecoded(
            [&](u_int count, ms_gsw_msg const& first) {
                // A fabric still settling lists fewer switches than it has:
                // nothing of its answer is built (the busy retry below).
                if (count < static_cast<u_int>(switchCount)) return false;
                if (!reserved) {
                    // The answer's switches are taken to be like its first.
                    reserved = true;
                    size_t each = 1 + static_cast<size_t>(first.modules.modules_len) + first.wwns.wwns_len;
                    session->ReserveObjects(each * count, static_cast<size_t>(first.wwns.wwns_len) * count);
                }
                fabric->clearSet("setSwitch");
                return true;
            },
            [&](ms_gsw_msg& message, bool* built) -> int {
                sdd* sw = FabricSwitch(fabric, toWWN(message.wwn));
                if (sw == nullptr) return ERR_NO_MEMORY;
                int level = 0, subLevel = 0;
                if (!levelOfVersionWord(message.version_word, &level, &subLevel) ||
                    !buildsWithoutCalls(underProxy(level, proxyLevel)))
                    return 0;
                *built = true;
                return buildAt(sw, &message, level, subLevel);
            }));
    }
    // Set while the discovery call runs with the session's lock kept; the
    // builds after the call give it up again for their own switch calls.
    std::optional<callwindow::Pin> keepLock;

    // The answer is built where the call decoded it, while the call holds
    // it (no copy of it is made).
    bool used = false, settling = false;
    auto build = [&](ms_gfabric_msg& reply) -> int {
        keepLock.reset();
        used = true;
        u_int listed = reply.switches.switches_val == nullptr ? 0 : reply.switches.switches_len;
        // A fabric still settling lists fewer switches than it has.
        settling = listed < static_cast<u_int>(switchCount);
        if (settling) return ERR_FABRIC_LOGICAL_BUSY;
        if (stream != nullptr && stream->builtThisAnswer(listed)) {
            // The switches left for after the call, in the answer's order, as
            // far as the builds went.
            for (u_int i : stream->deferred()) {
                int rc = buildListed(&reply.switches.switches_val[i]);
                if (rc != 0) return rc;
            }
            return stream->outcome();
        }
        // The answer as a whole (and an answer decoded again after a call
        // sent anew, over what an earlier try built: as a resynchronisation
        // does).
        if (session != nullptr) {
            // Each switch makes itself, its modules and its ports.
            size_t objects = 0, ports = 0;
            for (u_int i = 0; i < listed; ++i) {
                ms_gsw_msg const& message = reply.switches.switches_val[i];
                objects += 1 + message.modules.modules_len + message.wwns.wwns_len;
                ports += message.wwns.wwns_len;
            }
            session->ReserveObjects(objects, ports);
        }
        // The fabric's switches are replaced in one step, before the switch
        // calls of their hierarchies: another thread's build that reads them
        // meanwhile finds the whole fabric.
        fabric->clearSet("setSwitch");
        for (u_int i = 0; i < listed; ++i)
            if (FabricSwitch(fabric, toWWN(reply.switches.switches_val[i].wwn)) == nullptr) return ERR_NO_MEMORY;
        for (u_int i = 0; i < listed; ++i) {
            int rc = buildListed(&reply.switches.switches_val[i]);
            if (rc != 0) return rc;
        }
        return 0;
    };
    for (int attempt = 1;; ++attempt) {
        used = settling = false;
        if (stream != nullptr) keepLock.emplace();
        int rc = discoverFabricInPlace(h, DISCOVERY_DEPTH, stream.get(), build);
        keepLock.reset();
        // Busy: the switch's answer, or a fabric still settling; a build's
        // own failure is the result.
        if (rc != ERR_FABRIC_LOGICAL_BUSY || (used && !settling)) return rc;
        busyPause();
        if (attempt >= BUSY_TRIES) return rc;
    }
}

int Fabric::DiscoverSwitchHierarchySlow(void* handle, sdd* fabric, void* elementList, int proxyLevel,
                                        int* fabricLevel) {
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    *fabricLevel = 12300;
    TnxListHead* head = static_cast<TnxListHead*>(elementList);
    if (head == nullptr) {
        fabric->clearSet("setSwitch");
        return ERR_INVALID_PARAMETER;
    }
    DscIEElement* entries = static_cast<DscIEElement*>(head->elements);
    int count = entries == nullptr || head->count < 0 ? 0 : head->count;
    // As in the quick discovery: the switches in one step, then their calls.
    fabric->clearSet("setSwitch");
    for (int i = 0; i < count; ++i)
        if (FabricSwitch(fabric, toWWN(entries[i].name)) == nullptr) return ERR_NO_MEMORY;
    for (int i = 0; i < count; ++i) {
        __wwn wwn = toWWN(entries[i].name);
        sdd* sw = CreateObject(TYPE_SWITCH, wwn);  // made and linked above
        if (sw == nullptr) return ERR_NO_MEMORY;
        int level = 0, subLevel = 0;
        int rc = FindSwitchVersion(h, reinterpret_cast<char*>(entries[i].name), &level, &subLevel, nullptr);
        if (rc != 0) return rc;
        level = underProxy(level, proxyLevel);
        Switch* element;
        if (level < 12300) {
            element = new Switch_2_2(GetSession());
            sw->add("SFVersion", std::string("2.2"));
            *fabricLevel = 12200;
        } else {
            element = new Switch_2_3(GetSession());
            sw->add("SFVersion", std::string("2.3"));
        }
        element->SetLevel(level);
        element->SetSubLevel(subLevel);
        bindLevelObject(sw, element);
        rc = element->GetSwitchHierarchy(h, sw, reinterpret_cast<char*>(entries[i].name));
        if (rc != 0) return rc;
    }
    return 0;
}

int Fabric::BuildNSEntry(snsSimpleEntryStruct entry) {
    OID_t portId;
    WWNUtil::WWNtoOID(WWNAddress(entry.wwn3), &portId, TYPE_PORT);
    std::string portText = kvr::oidText(portId);
    sdd* port = FindObject(portText);
    if (port == nullptr) return ERR_NOT_FOUND;
    int level = 12300;
    if (port->getVerObj() != nullptr) level = port->getVerObj()->GetLevel();

    sdd* nport = CreateObject(TYPE_NPORT, toWWN(entry.wwn1));
    if (nport == nullptr) return ERR_NO_MEMORY;
    port->addSet("setAttchPort", nport);
    nport->addSet("setAttchPort", port);
    nport->add("PortType", nPortType(entry.port_type));
    replaceLevel<NPort_2_0, NPort_3_0, NPort_2_3>(GetSession(), nport, level);

    sdd* node = CreateObject(TYPE_NODE, toWWN(entry.wwn2));
    if (node == nullptr) return ERR_NO_MEMORY;
    node->addSet("setPorts", nport);
    replaceLevel<Node_2_0, Node_3_0, Node_2_3>(GetSession(), node, level);

    sdd* device = CreateObject(TYPE_DEVICE, toWWN(entry.wwn2));
    if (device == nullptr) return ERR_NO_MEMORY;
    device->addSet("setNode", node);
    node->addSet("setDevice", device);
    replaceLevel<Device_2_0, Device_2_0, Device_2_3>(GetSession(), device, level);
    return 0;
}

void Fabric::InitAdvancedSupport(int proxyLevel, char const* firmware) {
    if (proxyLevel >= 22600) EventManager::instance()->eventSupported(true);
    if (proxyLevel != 33000) return;
    FDMIManager::instance()->buildHierarchy(GetSession());
    if (firmware == nullptr) return;
    char const* f = isLetterPrefix(firmware[0]) ? firmware + 1 : firmware;
    int order = std::strncmp(f, "4.1", 3);
    if (order < 0) return;
    if (order > 0 || (std::strlen(firmware) > 5 && std::strncmp(f, "4.1.2", 5) >= 0))
        FICONManager::instance()->buildHierarchy(GetSession());
}

int Fabric::BuildLogicalHierarchy(void*, sdd* fabric) {
    if (fabric == nullptr) return ERR_INVALID_PARAMETER;
    Fabric* element = dynamic_cast<Fabric*>(fabric->getVerObj());
    if (element == nullptr) return ERR_INVALID_OBJ;
    element->CreateSCapsObject(fabric);
    element->CreateZCapsObject(fabric);
    return 0;
}

int Fabric::DiscoverSwitchHierarchy(void* handle, sdd* fabric) {
    if (fabric == nullptr) return ERR_INVALID_PARAMETER;
    try {
        _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
        if (h == nullptr) return ERR_INVALID_PARAMETER;
        void* list = nullptr;
        int rc = readElementList(h, &list);
        if (rc != 0) return rc;
        std::string firmware;
        fabric->get("ProxySwitchVersion", firmware);
        int proxyLevel = 0, subLevel = 0;
        ConvertSwitchVersion(&proxyLevel, &subLevel, firmware);
        int fabricLevel = 22600;
        TnxListHead* head = static_cast<TnxListHead*>(list);
        if (proxyLevel == 33000 || proxyLevel == 22600)
            rc = DiscoverSwitchHierarchyQuick(h, fabric, head->count < 0 ? 0 : head->count, proxyLevel, &fabricLevel);
        else
            rc = DiscoverSwitchHierarchySlow(h, fabric, list, proxyLevel, &fabricLevel);
        InitAdvancedSupport(proxyLevel, firmware.c_str());
        freeElementList(list);
        return rc;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}
