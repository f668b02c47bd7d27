// Settings of the zoning access layer (set by programs and tests).
#ifndef ZONING_ZONINGSETTINGS_H
#define ZONING_ZONINGSETTINGS_H

class ZoningSettings {
public:
    // Call time-out of the long zoning calls (zone set activation, saving
    // the defined database, committing a zoning transaction), in
    // milliseconds (default 600000).
    static unsigned int longCallTimeoutMs();
    static void setLongCallTimeoutMs(unsigned int ms);
    static void resetDefaults();
};

#endif
