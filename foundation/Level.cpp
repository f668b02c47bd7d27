#include "foundation/Level.h"

#include <utility>

Level::Level(VestrelString name, int32_t value) : m_name(std::move(name)), m_value(value) {}

Level::~Level() = default;

// The predefined levels are built once and never destroyed, so code that logs
// while the process is ending (detached threads, late destructors) never meets
// a destroyed level.
#define ORV_PREDEFINED_LEVEL(fn, text, value)          \
    Level const &fn()                                  \
    {                                                  \
        static Level const *level = new Level(text, value); \
        return *level;                                 \
    }

ORV_PREDEFINED_LEVEL(OBJ_LEVEL_OFF, "OFF", 0)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_FINEST, "FINEST", 1)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_FINER, "FINER", 2)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_FINE, "FINE", 4)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_CONFIG, "CONFIG", 8)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_INFO, "INFO", 16)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_WARNING, "WARNING", 32)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_SEVERE, "SEVERE", 64)
ORV_PREDEFINED_LEVEL(OBJ_LEVEL_ALL, "ALL", 65535)

#undef ORV_PREDEFINED_LEVEL
