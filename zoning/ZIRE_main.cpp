/*
 * Maps a zoning level to the access implementation that serves it, with a trace record on entry
 * and on exit.
 */
#include "zoning/ZIRE_main.h"

#include <string>

#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"
#include "zoning/ZireTrace.h"

ZIRE_ZoningAccess_Ifc* ZIRE_ZoningSessionStart::getZoningAccess(EnumProxyVersion level, _CONX_DESCRIPTOR* descriptor) {
    // The level is logged as its raw number, so one the switch does not know still shows in the
    // trace.
    zireTrace(true, "getZoningAccess", [&] {
        return "ProxyVersion=" + std::to_string(static_cast<int>(level));
    }, __FILE__, __LINE__);
    ZIRE_ZoningAccess_Ifc* access = nullptr;
    switch (level) {
        case EnumProxyVersion::Version_2_2:
            access = new ZIRE_ZoningAccess_2_2_Impl(descriptor);
            break;
        case EnumProxyVersion::Version_2_3:
            access = new ZIRE_ZoningAccess_2_3_Impl(descriptor);
            break;
        // Both levels get the 2.6 class, so a change to that class affects sessions of either.
        case EnumProxyVersion::Version_2_6:
        case EnumProxyVersion::Version_3_0_2:
            access = new ZIRE_ZoningAccess_2_6_Impl(descriptor);
            break;
        case EnumProxyVersion::Version_4_0:
            access = new ZIRE_ZoningAccess_4_0_Impl(descriptor);
            break;
        case EnumProxyVersion::Version_4_1:
            access = new ZIRE_ZoningAccess_4_1_Impl(descriptor);
            break;
        default:
            break;
    }
    // Reached for a null result too, but not when a constructor throws: the entry record then has
    // no exit record.
    zireTrace(false, "getZoningAccess", "", __FILE__, __LINE__);
    return access;
}
