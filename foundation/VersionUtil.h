// Classification of switch firmware texts and the computation of a fabric's
// version levels by asking every switch:
//   12200  a switch that does not report its firmware but answers a port-list
//          request,
//   12300  firmware 2.3, 2.4, 2.5 and 3.0,
//   22600  all other firmware.
#ifndef FOUNDATION_VERSIONUTIL_H
#define FOUNDATION_VERSIONUTIL_H

#include <set>
#include <string>

#include "foundation/FabricVersionInfo.h"
#include "foundation/VersionProbeCalls.h"
#include "foundation/WWNAddress.h"

class VersionUtil {
public:
    // Numeric fields of a version text such as "v3.0.2c": count is the number
    // of fields read (0 to 3); suffix points after the last digit read.
    struct VersionFields {
        int count = 0;
        unsigned long major = 0;
        unsigned long minor = 0;
        unsigned long patch = 0;
    };
    // Reads up to three "."-separated numbers after one optional leading
    // character from skip. False when the text does not start with a number.
    static bool parseVersionFields(char const *text, char const *skip, VersionFields *out);

    // 1 for firmware 2.3, 2.4, 2.5 and 3.0 other than 3.0.2; 2 for 3.0.2;
    // 0 otherwise. One leading "v", "V", "a" or "A" is skipped; fields are
    // compared as numbers (v2.30 is not 2.3).
    static int Is2_3CompatibleFirmware(char const *text);
    static int Is2_3CompatibleFirmware(std::string const &text);

    // True when the 8 bytes at wwn equal the proxy switch WWN of the handle.
    static bool isProxySwitch(_CONX_DESCRIPTOR *handle, char *wwn);

    // The levels of the fabric whose switch WWNs are given, asking each switch
    // through the handle. Without installed probe calls every switch counts as
    // unreachable.
    static FabricVersionInfo getFabricVersionInfo(_CONX_DESCRIPTOR *handle,
                                                  std::set<WWNAddress> const &switches);
    // The same for a fabric signature (anything with getSwitchSet()).
    template <class Signature>
    static FabricVersionInfo getFabricVersionInfo(_CONX_DESCRIPTOR *handle,
                                                  Signature const &signature) {
        return getFabricVersionInfo(handle, std::set<WWNAddress>(signature.getSwitchSet()));
    }

    // Installs the switch calls the probe uses (not owned; null removes them).
    // Set once at start-up, before any probe runs.
    static void setProbeCalls(VersionProbeCalls_Ifc *calls);
    static VersionProbeCalls_Ifc *getProbeCalls();
};

#endif
