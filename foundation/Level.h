// Named log levels: the thresholds of loggers and handlers and the severity of
// log records.
#ifndef FOUNDATION_LEVEL_H
#define FOUNDATION_LEVEL_H

#include <cstdint>

#include "foundation/VestrelString.h"

// A name and a signed value. Levels compare on their values alone, so two levels
// with one value and different names are equal.
class Level {
public:
    Level(VestrelString name, int32_t value);
    Level(Level const &other) = default;
    Level &operator=(Level const &other) = default;
    virtual ~Level();

    VestrelString getName() const { return m_name; }
    int32_t getValue() const { return m_value; }

    bool operator>=(Level const &o) const { return m_value >= o.m_value; }
    bool operator<=(Level const &o) const { return m_value <= o.m_value; }
    bool operator<(Level const &o) const { return m_value < o.m_value; }
    bool operator>(Level const &o) const { return m_value > o.m_value; }
    bool operator==(Level const &o) const { return m_value == o.m_value; }

private:
    VestrelString m_name;
    int32_t m_value;
};

// The predefined levels. Each is created on first use (safely when several
// threads ask at once) and lives until the process ends.
Level const &OBJ_LEVEL_OFF();      // "OFF"     0
Level const &OBJ_LEVEL_FINEST();   // "FINEST"  1
Level const &OBJ_LEVEL_FINER();    // "FINER"   2
Level const &OBJ_LEVEL_FINE();     // "FINE"    4
Level const &OBJ_LEVEL_CONFIG();   // "CONFIG"  8
Level const &OBJ_LEVEL_INFO();     // "INFO"    16
Level const &OBJ_LEVEL_WARNING();  // "WARNING" 32
Level const &OBJ_LEVEL_SEVERE();   // "SEVERE"  64
Level const &OBJ_LEVEL_ALL();      // "ALL"     65535

#endif
