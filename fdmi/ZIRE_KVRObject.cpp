/*
 * Turns the monitors a switch reports into the access layer's records. The three assignments share
 * assignHandle and count64; they overwrite the handle, state and counters on each read, while the
 * end-to-end ones keep identifiers already set.
 */
#include "fdmi/ZIRE_KVRObject.h"

#include <cstring>

namespace {

// Widened to 64 bits before the shift so that the high half is not lost: hi 1 and lo 2 give
// 4294967298.
uint64_t count64(c64_t const& c) { return (uint64_t(c.hi) << 32) | c.lo; }

bool allZero(unsigned char const* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

}  // namespace

ZIRE_KVRObject::~ZIRE_KVRObject() = default;

void ZIRE_KVRObject::assignHandle(char const (&h)[64]) { std::memcpy(handle, h, sizeof handle); }

ZIRE_KVRStaticEEMonitor& ZIRE_KVRStaticEEMonitor::operator=(kvr_eemon_static_t const& m) {
    assignHandle(m.handle);
    if (sourcePortId == 0xFFFFFFFFu) sourcePortId = m.src;
    if (destPortId == 0xFFFFFFFFu) destPortId = m.dst;
    state = m.flag;
    for (int i = 0; i < 5; ++i) counters[i] = count64(m.counters[i]);
    return *this;
}

ZIRE_KVRDynamicEEMonitor& ZIRE_KVRDynamicEEMonitor::operator=(kvr_eemon_dynamic_t const& m) {
    assignHandle(m.handle);
    if (allZero(initiatorWWN, sizeof initiatorWWN)) std::memcpy(initiatorWWN, m.src, sizeof initiatorWWN);
    if (allZero(targetWWN, sizeof targetWWN)) std::memcpy(targetWWN, m.dst, sizeof targetWWN);
    state = m.flag;
    for (int i = 0; i < 5; ++i) counters[i] = count64(m.counters[i]);
    return *this;
}

ZIRE_KVRPortFFMonitor& ZIRE_KVRPortFFMonitor::operator=(kvr_fltmon_t const& m) {
    assignHandle(m.handle);
    std::memcpy(portWWN, m.port, sizeof portWWN);
    filterPort = m.word;
    state = m.flag;
    filterType = m.flt_type;
    filterText.clear();
    // The wire text is counted and may lack a NUL, so its length is given to assign; an empty
    // filter leaves the text cleared.
    if (m.filter.filter_len != 0 && m.filter.filter_val != nullptr)
        filterText.assign(m.filter.filter_val, m.filter.filter_len);
    for (int i = 0; i < 2; ++i) counters[i] = count64(m.counters[i]);
    return *this;
}
