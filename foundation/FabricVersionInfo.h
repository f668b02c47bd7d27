// The version levels of a fabric and of its proxy switch: 12200, 12300 or
// 22600 (see VersionUtil); both 22600 at construction.
#ifndef FOUNDATION_FABRICVERSIONINFO_H
#define FOUNDATION_FABRICVERSIONINFO_H

#include <cstdint>

class FabricVersionInfo {
public:
    static const uint16_t LEVEL_12200 = 12200;
    static const uint16_t LEVEL_12300 = 12300;
    static const uint16_t LEVEL_22600 = 22600;

    FabricVersionInfo() : m_proxyVersion(LEVEL_22600), m_fabricVersion(LEVEL_22600) {}
    virtual ~FabricVersionInfo() {}

    uint16_t getProxyVersion() const { return m_proxyVersion; }
    uint16_t getFabricVersion() const { return m_fabricVersion; }
    void setProxyVersion(uint16_t version) { m_proxyVersion = version; }
    void setFabricVersion(uint16_t version) { m_fabricVersion = version; }
    // Replaces the fabric version only by a lower value.
    void setFabricVersionIfLow(uint16_t version) {
        if (version < m_fabricVersion)
            m_fabricVersion = version;
    }

private:
    uint16_t m_proxyVersion;
    uint16_t m_fabricVersion;
};

#endif
