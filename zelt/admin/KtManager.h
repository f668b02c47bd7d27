// Threshold monitoring, in its least form: made at start-up, disposed at
// shutdown, and the identifiers of threshold objects.
#ifndef ZELT_ADMIN_KTMANAGER_H
#define ZELT_ADMIN_KTMANAGER_H

#include <orvane/orvapi.h>

class Session;

class KtManager {
public:
    // The identifier of a threshold object of a switch: "%04x" of the type,
    // the switch's eight WWN bytes, then "%04x%04x%04x" of class, area and
    // index; the switch identifier's session id. 0; -102 for a class outside
    // 0 to 8 or an area outside 0 to 48; -3 when the switch identifier is
    // empty or not of a switch.
    int createKTObjectOid(OID_t& out, OID_t switchOID, unsigned short type, KTClass_t ktClass, KTArea_t area,
                          int index);

    static void initKtMgr();
    static void dispose();
    static KtManager* instance();
    // The record of a threshold-monitoring object (types 36, 37, 55, 70).
    // Least form: the monitoring records are not built yet, -36.
    int getObject(Session* session, OID_t oid, ObjTypeGeneric** out);
    // Carries out a threshold-monitoring attribute write for the identifier.
    // Least form: the monitoring configuration is not written yet, -36.
    int handleKtConfiguration(Session* session, OID_t oid, unsigned long tag, void* value);
};

#endif
