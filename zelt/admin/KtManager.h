// Threshold monitoring: the manager that converts between the library's
// classes and areas and the switch's codes, makes and splits the identifiers
// of threshold-monitoring objects, reads and writes a switch's monitoring
// settings, builds the records of types 36, 37, 55 and 70, and applies the
// monitoring attributes. It keeps no state of its own.
#ifndef ZELT_ADMIN_KTMANAGER_H
#define ZELT_ADMIN_KTMANAGER_H

#include <orvane/orvapi.h>

#include "foundation/WWNBytes.h"
#include "remapi.h"

class Session;

class KtManager {
public:
    // ---- values ----------------------------------------------------------------
    // The switch's class/area code of a pair (0 to 81); -1 when the class is
    // outside 0 to 8 or the area not one of the class's.
    static int toClilibType(KTClass_t ktClass, KTArea_t area);
    static int toClilibType(KTClassArea_t pair) { return toClilibType(pair.ktClass, pair.ktArea); }
    static int fromFabric(KTArea_t area);
    static int fromEnv(KTArea_t area);
    static int fromPort(KTArea_t area);
    static int fromEPort(KTArea_t area);
    static int fromFPortOp(KTArea_t area);
    static int fromFPortCu(KTArea_t area);
    static int fromGBIC(KTArea_t area);
    static int fromSec(KTArea_t area);
    static int fromSAM(KTArea_t area);
    // The switch's code of a whole class (that of its first area); -1 outside 0 to 8.
    static int toTnxType(KTClass_t ktClass);

    // ---- identifiers -------------------------------------------------------------
    // The identifier of a monitoring object of a switch: "%04x" type, the
    // switch's WWN, "%04x" class (and area and index); the switch
    // identifier's session id. 0; -102 for a class outside 0 to 8 or an area
    // outside 0 to 48; -3 when the switch identifier is empty or not of a switch.
    int createKTObjectOid(OID_t& out, OID_t switchOID, unsigned short type, KTClass_t ktClass);
    int createKTObjectOid(OID_t& out, OID_t switchOID, unsigned short type, KTClass_t ktClass, KTArea_t area,
                          int index);
    // Splits an identifier; the switch identifier is rebuilt with type 2 and
    // the identifier's session id. 0; -3 for an empty or unreadable text, a
    // text lacking fields or a missing output (the outputs then untouched).
    int decodeKTObjectOid(OID_t oid, OID_t* switchOut, KTClass_t* classOut);
    int decodeKTObjectOid(OID_t oid, OID_t* switchOut, KTClass_t* classOut, KTArea_t* areaOut, int* indexOut);

    // ---- the switch -------------------------------------------------------------
    // The switch of a switch identifier in the session: 0 with a pointer to
    // the switch object's 8-byte "WWN" value (valid while the caller holds
    // the session's lock) and the session's connection handle (null when the
    // session has none); -3 for an empty identifier text, -21 when the
    // session holds no object of that identifier, -6 when the object is not
    // a switch (or has no WWN).
    int getSwitchWwnAndHandle(Session* session, OID_t oid, __wwn*& wwn, void*& handle);
    int getClass(Session* session, OID_t switchOID, ObjTypeKTClass& record);
    int getConfig(Session* session, OID_t switchOID, ObjTypeKTClassArea& record);
    int setConfig(Session* session, OID_t switchOID, ObjTypeKTClassArea& record);
    int getThreshold(Session* session, OID_t switchOID, ObjTypeKTThresholdEntry& record);
    int setThreshold(Session* session, OID_t switchOID, ObjTypeKTThresholdEntry const& record);
    int getFruCfg(Session* session, OID_t switchOID, ObjTypeKtFruCfg& record);
    // Apply or cancel pending changes of each pair of a list ended by a pair
    // with class or area -1, or of the class and area of a monitoring identifier.
    int applyAlarmChanges(Session* session, OID_t switchOID, KTClassArea_t* pairs);
    int cancelAlarmChanges(Session* session, OID_t switchOID, KTClassArea_t* pairs);
    int applyBoundaryChanges(Session* session, OID_t switchOID, KTClassArea_t* pairs);
    int cancelBoundaryChanges(Session* session, OID_t switchOID, KTClassArea_t* pairs);
    int applyAlarmChanges(Session* session, OID_t oid);
    int cancelAlarmChanges(Session* session, OID_t oid);
    int applyBoundaryChanges(Session* session, OID_t oid);
    int cancelBoundaryChanges(Session* session, OID_t oid);
    int changeEmailAddress(Session* session, OID_t classOID, char* address);
    int changeEmailStatus(Session* session, OID_t classOID, int status);
    int changeKtFruConfig(Session* session, OID_t fruOID, int kind, void* value);

    // ---- records ------------------------------------------------------------------
    void clilibToApi(ktConfigStruct const* entry, ObjTypeKTClassArea& record);
    void clilibToApi(ktThStruct const* entry, ObjTypeKTThresholdEntry& record);
    int makeConfigTemplate(ObjTypeKTClassArea& record);
    int makeThresholdTemplate(ObjTypeKTThresholdEntry& record);

    // ---- objects and attributes ------------------------------------------------------
    // The record of a threshold-monitoring object (types 36, 37, 55, 70),
    // released with orvFreeObject. 0; -2, -3, -17 (another type), the
    // codes of the split and of the switch.
    int getObject(Session* session, OID_t oid, ObjTypeGeneric** out);
    // Applies one monitoring attribute to one identifier; -3 for a tag that
    // is not one of them.
    int handleKtConfiguration(Session* session, OID_t oid, unsigned long tag, void* value);

    static void initKtMgr();
    static void dispose();
    static KtManager* instance();
};

#endif
