#include "zelt/objects/Fabric.h"

#include <cstdlib>
#include <set>
#include <string>

#include "foundation/FabricVersionInfo.h"
#include "foundation/VersionUtil.h"
#include "foundation/WWNAddress.h"
#include "foundation/sdd.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/session/Session.h"

namespace {
const unsigned short OBJTYPE_SWITCH = 2;
const uint32_t IE_TYPE_SWITCH = 1;
}  // namespace

Fabric::Fabric(Session* session) : session_(session) {}

Fabric::~Fabric() = default;

int Fabric::DiscoverFabricHierarchy(void* handle, sdd* fabric) {
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    if (h == nullptr || fabric == nullptr || session_ == nullptr) return -3;
    // The element list also refreshes the switches the primary connection
    // knows, against which later failures are judged for segmentation.
    void* got = nullptr;
    int rc = giel(h, nullptr, &got);
    if (rc != 0) return errTranslation(rc);
    MsWwnList* list = static_cast<MsWwnList*>(got);
    std::set<WWNAddress> switches;
    for (int32_t i = 0; i < list->count; ++i)
        if ((list->entries[i].type & 0xff) == IE_TYPE_SWITCH) switches.insert(WWNAddress(list->entries[i].wwn));
    freeMsWwnList(list);

    char* version = nullptr;
    rc = getSFVersion(h, h->switchWWN, &version);
    if (rc != 0) return errTranslation(rc);
    fabric->add("ProxySwitchVersion", version);
    freeMemoryObject(version);

    std::string fabricOID;
    fabric->get("OID", fabricOID);
    fabric->clearSet("setSwitch");
    for (WWNAddress const& wwn : switches) {
        unsigned char bytes[8];
        wwn.copyDataArray(bytes);
        sdd* sw = session_->CreateObject(OBJTYPE_SWITCH, bytes);
        if (sw == nullptr) return -2;
        sw->clearSet("setParent");  // the fabric may have been re-keyed
        sw->addSet("setParent", fabricOID);
        fabric->addSet("setSwitch", sw);
    }
    FabricVersionInfo levels = VersionUtil::getFabricVersionInfo(h, switches);
    fabric->add("fabVersion", static_cast<unsigned short>(levels.getFabricVersion()));
    return 0;
}
