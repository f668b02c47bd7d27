/*
 * Tells whether a firmware text belongs to the 2.3 to 3.0 group and works out a fabric's levels
 * from what its switches answer. The probe first asks a switch for its firmware text, which is
 * parsed into numbers and compared; when no text comes, it falls back to a port-list request. Each
 * outcome goes into a FabricVersionInfo, with the proxy switch's level recorded separately. The
 * calls go through one shared pointer that has to be set before a probe; without it the result
 * stays as constructed.
 */
#include "foundation/VersionUtil.h"

#include <atomic>
#include <cstring>

namespace {

// Not owned: nothing here deletes the object, so it must outlive any probe. The atomic covers the
// pointer alone, and isProxySwitch loads it again for each switch.
std::atomic<VersionProbeCalls_Ifc *> g_probeCalls{nullptr};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits; the value saturates instead of overflowing.
bool readNumber(char const *&p, unsigned long &value) {
    if (!isDigit(*p))
        return false;
    value = 0;
    while (isDigit(*p)) {
        // Tested before multiplying, so the value stays below 1000000000 and fits a 32-bit long.
        // "1234567890" gives 123456789: the last digit is passed over but not added.
        if (value < 100000000ul)
            value = value * 10 + static_cast<unsigned long>(*p - '0');
        ++p;
    }
    return true;
}

}  // namespace

bool VersionUtil::parseVersionFields(char const *text, char const *skip, VersionFields *out) {
    VersionFields fields;
    if (out != nullptr)
        *out = fields;
    if (text == nullptr)
        return false;
    char const *p = text;
    // strchr also finds the terminating NUL, so without the first test an empty text would be
    // stepped past its end.
    if (*p != '\0' && skip != nullptr && std::strchr(skip, *p) != nullptr)
        ++p;
    if (!readNumber(p, fields.major))
        return false;
    fields.count = 1;
    // A dot counts only with a digit behind it: "2." gives count 1, and "v3.0.2c" gives 3, 0, 2
    // with count 3.
    if (*p == '.' && isDigit(p[1])) {
        ++p;
        readNumber(p, fields.minor);
        fields.count = 2;
        if (*p == '.' && isDigit(p[1])) {
            ++p;
            readNumber(p, fields.patch);
            fields.count = 3;
        }
    }
    if (out != nullptr)
        *out = fields;
    return true;
}

int VersionUtil::Is2_3CompatibleFirmware(char const *text) {
    VersionFields f;
    if (!parseVersionFields(text, "vVaA", &f) || f.count < 2)
        return 0;
    if (f.major == 2 && (f.minor == 3 || f.minor == 4 || f.minor == 5))
        return 1;
    if (f.major == 3 && f.minor == 0)
        return (f.count == 3 && f.patch == 2) ? 2 : 1;
    return 0;
}

int VersionUtil::Is2_3CompatibleFirmware(std::string const &text) {
    return Is2_3CompatibleFirmware(text.c_str());
}

bool VersionUtil::isProxySwitch(_CONX_DESCRIPTOR *handle, char *wwn) {
    VersionProbeCalls_Ifc *calls = g_probeCalls.load();
    if (calls == nullptr || handle == nullptr || wwn == nullptr)
        return false;
    unsigned char *proxy = calls->conxGetSwitchName(handle);
    return proxy != nullptr && std::memcmp(proxy, wwn, WWNAddress::INT_WWN_LEN) == 0;
}

FabricVersionInfo VersionUtil::getFabricVersionInfo(_CONX_DESCRIPTOR *handle,
                                                    std::set<WWNAddress> const &switches) {
    FabricVersionInfo info;
    VersionProbeCalls_Ifc *calls = g_probeCalls.load();
    if (calls == nullptr)
        return info;
    for (WWNAddress const &sw : switches) {
        unsigned char wwn[WWNAddress::INT_WWN_LEN];
        sw.copyDataArray(wwn);
        bool proxy = isProxySwitch(handle, reinterpret_cast<char *>(wwn));

        char *version = nullptr;
        if (calls->getSFVersion(handle, wwn, &version) == 0 && version != nullptr) {
            // The block holds 32 bytes; read no further than that.
            char text[33];
            std::memcpy(text, version, 32);
            text[32] = '\0';
            calls->freeMemoryObject(version);
            // A text that does not parse also answers 0 and so takes the 22600 branch.
            if (Is2_3CompatibleFirmware(text) != 0) {
                info.setFabricVersionIfLow(FabricVersionInfo::LEVEL_12300);
                if (proxy)
                    info.setProxyVersion(FabricVersionInfo::LEVEL_12300);
            } else {
                info.setFabricVersionIfLow(FabricVersionInfo::LEVEL_22600);
                if (proxy)
                    info.setProxyVersion(FabricVersionInfo::LEVEL_22600);
            }
            continue;
        }
        void *ports = nullptr;
        if (calls->dscGetPortList(handle, wwn, &ports) == 0) {
            if (ports != nullptr)
                calls->freeMemoryObject(ports);
            info.setFabricVersionIfLow(FabricVersionInfo::LEVEL_12200);
        } else {
            info.setFabricVersionIfLow(FabricVersionInfo::LEVEL_22600);
        }
        if (proxy)
            info.setProxyVersion(FabricVersionInfo::LEVEL_12200);
    }
    return info;
}

void VersionUtil::setProbeCalls(VersionProbeCalls_Ifc *calls) {
    g_probeCalls.store(calls);
}

VersionProbeCalls_Ifc *VersionUtil::getProbeCalls() {
    return g_probeCalls.load();
}
