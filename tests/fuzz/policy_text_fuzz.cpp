// Fuzz target: the security policy texts a switch sends. The input is a
// policy set text ("name;member;member|name;..."): it is split into its
// policies as the policy reader splits it, and every member of every policy is
// turned into identifiers under its policy's name, as the object model does
// (switch port group lists of the DCC policies included). The identifiers
// must come in whole 24-character pieces when they are port groups, and each
// piece must decode back to a run of ports a switch can have.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "zelt/admin/SecurePolicyText.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    char const* c = text.c_str();  // the switch's text ends at its first NUL
    (void)strCount(c, ";");
    (void)secpolicy::policyKind(c);
    (void)isPrettyWWN(c);

    int count = 0;
    char** policies = nullptr;
    getPolicyStrSet(&count, c, &policies);
    if ((count == 0) != (policies == nullptr)) __builtin_trap();
    for (int i = 0; i < count; ++i) {
        if (policies[i][0] == '\0') __builtin_trap();  // no policy is an empty field
        std::vector<std::string> fields = secpolicy::splitFields(policies[i], ";");
        if (fields.empty()) continue;  // a policy of separators alone
        std::string const& name = fields[0];
        for (size_t m = 1; m < fields.size(); ++m) {
            std::string ids;
            int groups = -1;
            OIDFormat(fields[m].c_str(), name, ids, &groups);
            if (groups < 0) __builtin_trap();
            if (groups == 0) continue;
            if (ids.size() != 24u * static_cast<size_t>(groups)) __builtin_trap();
            for (int g = 0; g < groups; ++g) {
                OID_t group, sw;
                std::memset(&group, 0, sizeof group);
                std::memcpy(group.oid, ids.data() + 24 * g, 24);
                int first = -1, last = -1;
                if (DecodeSwitchPortGroupOID(group, &sw, &first, &last) != 0) __builtin_trap();
                if (first < 0 || last > 255 || first > last) __builtin_trap();
            }
        }
    }
    freePolicyStrSet(count, policies);
    return 0;
}
