// Zoning engine, in its least form: the zone-change callback the start-up
// registers, and the clean-up of a session's zoning state after another
// party aborted its transaction.
#ifndef ZELT_ZONING_ZONINGUTIL_H
#define ZELT_ZONING_ZONINGUTIL_H

#include <vector>

#include <orvane/orvapi.h>

#include "zelt/events/EventManager.h"

class Session;

class ZoningUtil {
public:
    explicit ZoningUtil(Session* session) : session_(session) {}
    Session* getSession() const { return session_; }
    static void registerZoneEventCallback(API_eventTypeEnum type);
    // Drops the session's uncommitted zoning state after a transaction was
    // aborted by another party (least form: clears the session's zoning
    // transaction flags).
    void ZoneDBCleanupOnEventTransactionAbort(char const* fabricOID);
    // Appends the records of the zoning objects of a type (65524: the members
    // of the active zone configuration), each freed with orvFreeObject. Least
    // form: the zone database is not read yet, so nothing is appended.
    // The record of a zoning reference that stands for no stored object
    // (domain and port 0xF000, untyped WWN 0xFFF7, unknown WWN 0xFFF9), built
    // from its identifier alone. Least form: -36 (not built yet).
    int BuildSuperficialObject(OID_t oid, ObjTypeGeneric** out);
    int getZoningObjectsByType(unsigned short type, std::vector<ObjTypeGeneric*>& out);

private:
    Session* session_;
};

#endif
