// The default zoning behaviour of a fabric: read from every switch of the
// fabric (0 when any says 0) and written to every switch, through the
// zoning access of the proxy switch's level, one access object per switch.
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/objects/IEElementList.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const uint32_t ELEMENT_SWITCH = 1;

// Runs op on every switch of the fabric: 0, or the first failure's code.
template <class Op>
int forEachSwitch(void* handle, EnumProxyVersion level, Op&& op) {
    IEElementList list;
    int status = dscGetIEList(static_cast<_CONX_DESCRIPTOR*>(handle), &list.block);
    if (status != 0) return errTranslation(status);
    for (int i = 0; i < list.count(); ++i) {
        DscIEElement const& e = list.at(i);
        if (e.type != ELEMENT_SWITCH) continue;
        int zire = 0;
        int rc = zoningcall::accessCall(level, handle, &zire,
                                        [&](ZIRE_ZoningAccess_Ifc& access) { op(access, e.name); });
        if (rc == zoningcall::ZIRE_FAILED) return ZoningUtil::convertZireErrorToZeltError(zire);
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace

int ZoningUtil::getFabricDZB(void* handle, EnumProxyVersion level, int* behavior) {
    int fabricValue = 1;
    int rc = zoningcall::guarded([&] {
        return forEachSwitch(handle, level, [&](ZIRE_ZoningAccess_Ifc& access, unsigned char const* wwn) {
            if (static_cast<int>(access.GetDefaultZoningBehavior(wwn)) == 0) fabricValue = 0;
        });
    });
    if (rc != 0) return rc;
    if (behavior != nullptr) *behavior = fabricValue;
    return 0;
}

int ZoningUtil::setFabricDZB(void* handle, EnumProxyVersion level, int behavior) {
    return zoningcall::guarded([&] {
        return forEachSwitch(handle, level, [&](ZIRE_ZoningAccess_Ifc& access, unsigned char const* wwn) {
            access.SetDefaultZoningBehavior(wwn, static_cast<EnumDefaultZoningBehavior>(behavior));
        });
    });
}
