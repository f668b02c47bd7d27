/*
 * zoning: edits a fabric's zoning through one proxy switch: members of the
 * fabric's first two N-ports, then in one transaction an alias, a zone and a
 * zone set; commits, activates the zone set, reads the configuration in
 * effect back, removes a member from the zone and deletes the zone.
 *
 *   zoning <user> <password> <proxy-address>
 *
 * The order of a zoning edit:
 *  - The fabric record names the fabric's zoning capabilities object
 *    (ZoningCapabilities); its record names the full (defined) and the active
 *    zone database.
 *  - Zone members (ObjTypeZoneMember, a target and a modifier) are made first,
 *    with CreateFabricObject on the fabric; they need no transaction and
 *    nothing reaches the switch. A member belongs to one zone or alias: a
 *    second zone gets members of its own (else ORV_ERR_ZONEMEMBER_USED).
 *  - Aliases, zones and zone sets are made, changed and deleted inside the
 *    session's zoning transaction: AddObjectAttributes on the zoning
 *    capabilities object with TEQATTR_ZONE_TR_ACTIVE and
 *    ORV_ZONE_TRANSACTION_START opens it (ORV_ZONE_TRANSACTION_ABANDON rolls it
 *    back), TEQATTR_ZONE_TR_COMMIT with ORV_ZONE_TRANSACTION_COMMIT commits it.
 *    Each edit reaches the switch when it is made; the commit makes them the
 *    switch's defined configuration. Outside a transaction an edit answers
 *    ORV_ERR_NO_TRANSACTION (-40).
 *  - An alias stands in a zone's member list like a member; a zone in a zone
 *    set's.
 *  - TEQATTR_ZONE_CFG_ACTIVATED on a zone set with ORV_ZONE_SET_ACTIVATE puts
 *    it in effect (no transaction needed; an open one ends as committed).
 *  - Removing a zone's (alias's, zone set's) last member removes the zone
 *    itself at the commit.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <orvane/orvapi.h>

static int failures;

/* Prints what a call answered; counts failures. */
static int check(const char *what, int rc) {
    printf("%-44s %d\n", what, rc);
    if (rc < 0) ++failures;
    return rc;
}

/* The record of an identifier, or NULL (the call's code printed). */
static ObjTypeGeneric *fetch(OID_t *oid) {
    ObjTypeGeneric *record = NULL;
    int rc = GetSingleObject(oid, &record);
    if (rc != ORV_SUCCESS) {
        printf("GetSingleObject %s: %d\n", oid->oid, rc);
        ++failures;
        return NULL;
    }
    return record;
}

/* One zoning write on an object: a transaction flag, commit, activation. */
static int write16(const char *what, OID_t *oid, unsigned long tag, int16_t value) {
    return check(what, AddObjectAttributes(oid, tag, &value));
}

/* A member of the zoning database whose target is an N-port. */
static int makeMember(OID_t *fabric, const OID_t *nport, OID_t *member) {
    ObjTypeZoneMember record;
    memset(&record, 0, sizeof record);
    record.objType = ORV_OBJTYPE_ZONE_MEMBER;
    record.ZoneMemberTarget = *nport;
    record.ZMType = ORV_ZMTYPE_NONE;
    record.ZoneMemberModifier = NULL;
    return CreateFabricObject(fabric, (ObjTypeGeneric *)&record, member);
}

/* Prints a zone and its members' targets. */
static void printZone(OID_t *zoneOid) {
    ObjTypeZone *zone = (ObjTypeZone *)fetch(zoneOid);
    const OID_t *m;
    if (zone == NULL) return;
    printf("  zone %s (type %u):", zone->ZoneName, (unsigned)zone->ZoneType);
    for (m = zone->Member; m != NULL && m->oid[0] != '\0'; ++m) printf(" %s", m->oid);
    printf("\n");
    orvFreeObject(zone);
}

int main(int argc, char **argv) {
    OID_t session, fabric, caps, fullDb, activeDb, members[3], alias, zone, zoneSet, list[3];
    ObjTypeGeneric **nports = NULL;
    ObjTypeFabric *fabricRecord;
    ObjTypeZoningCapabilities *capsRecord;
    ObjTypeActiveZoneDB *active;
    ObjTypeZoneAlias aliasRecord;
    ObjTypeZone zoneRecord;
    ObjTypeZoneSet setRecord;
    char aliasName[] = "demo_hosts", zoneName[] = "demo_zone", setName[] = "demo_cfg";
    const OID_t *z;
    int rc, n;

    if (argc != 4) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address>\n", argv[0]);
        return 2;
    }
    memset(&session, 0, sizeof session);
    memset(&fabric, 0, sizeof fabric);
    memset(members, 0, sizeof members);
    memset(list, 0, sizeof list);
    rc = OrvAPI_EstablishFabricSessionEx(argv[3], argv[1], argv[2], &session, &fabric);
    if (rc < 0) {
        fprintf(stderr, "OrvAPI_EstablishFabricSessionEx %s: %d\n", argv[3], rc);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }
    printf("session %u on fabric %s\n", (unsigned)session.sessionId, fabric.oid);

    /* The zoning capabilities object, from the fabric record; the zone
     * databases, from its record. */
    fabricRecord = (ObjTypeFabric *)fetch(&fabric);
    if (fabricRecord == NULL) goto done;
    caps = fabricRecord->ZoningCapabilities;
    orvFreeObject(fabricRecord);
    capsRecord = (ObjTypeZoningCapabilities *)fetch(&caps);
    if (capsRecord == NULL) goto done;
    fullDb = capsRecord->FullZoneDB;
    activeDb = capsRecord->ActiveZoneDB;
    printf("zoning capabilities %s, full zone database %s\n", caps.oid, fullDb.oid);
    orvFreeObject(capsRecord);

    /* Members first, outside the transaction: the fabric's first two N-ports. */
    rc = GetObjectsByType(&fabric, ORV_OBJTYPE_NPORT, &nports);
    for (n = 0; rc == ORV_SUCCESS && nports[n] != NULL && n < 2; ++n)
        if (check("CreateFabricObject member", makeMember(&fabric, &nports[n]->oid, &members[n])) == 0)
            printf("  member %s -> %s\n", members[n].oid, nports[n]->oid.oid);
    if (rc == ORV_SUCCESS || rc == ORV_ERR_CHECK_OBJECTS) {
        for (n = 0; nports[n] != NULL; ++n) orvFreeObject(nports[n]);
        orvFreeObject(nports);
    }
    if (members[0].oid[0] == '\0' || members[1].oid[0] == '\0') {
        fprintf(stderr, "the fabric has fewer than two N-ports (GetObjectsByType: %d)\n", rc);
        ++failures;
        goto done;
    }

    /* The transaction: alias (one member), zone (the alias and the other
     * member), zone set (the zone), then the commit. */
    if (write16("start (TEQATTR_ZONE_TR_ACTIVE)", &caps, TEQATTR_ZONE_TR_ACTIVE, ORV_ZONE_TRANSACTION_START) != 0)
        goto done;
    memset(&aliasRecord, 0, sizeof aliasRecord);
    aliasRecord.objType = ORV_OBJTYPE_ZONE_ALIAS;
    aliasRecord.ZoneAliasName = aliasName;
    list[0] = members[0];
    memset(&list[1], 0, sizeof list[1]);
    aliasRecord.Member = list;
    check("CreateFabricObject alias demo_hosts", CreateFabricObject(&fabric, (ObjTypeGeneric *)&aliasRecord, &alias));

    memset(&zoneRecord, 0, sizeof zoneRecord);
    zoneRecord.objType = ORV_OBJTYPE_ZONE;
    zoneRecord.ZoneName = zoneName;
    zoneRecord.ZoneType = ORV_ZONE_TYPE_STANDARD;
    list[0] = alias;
    list[1] = members[1];
    memset(&list[2], 0, sizeof list[2]);
    zoneRecord.Member = list;
    check("CreateFabricObject zone demo_zone", CreateFabricObject(&fabric, (ObjTypeGeneric *)&zoneRecord, &zone));

    memset(&setRecord, 0, sizeof setRecord);
    setRecord.objType = ORV_OBJTYPE_ZONE_SET;
    setRecord.ZoneSetName = setName;
    setRecord.ActivateZoneSet = ORV_ZONE_SET_DEACTIVATE; /* ORV_ZONE_SET_ACTIVATE: in effect at once */
    list[0] = zone;
    memset(&list[1], 0, sizeof list[1]);
    setRecord.Member = list;
    check("CreateFabricObject zone set demo_cfg", CreateFabricObject(&fabric, (ObjTypeGeneric *)&setRecord, &zoneSet));
    if (write16("commit (TEQATTR_ZONE_TR_COMMIT)", &caps, TEQATTR_ZONE_TR_COMMIT, ORV_ZONE_TRANSACTION_COMMIT) != 0)
        goto done;

    /* Activation, then what is in effect. */
    write16("activate (TEQATTR_ZONE_CFG_ACTIVATED)", &zoneSet, TEQATTR_ZONE_CFG_ACTIVATED, ORV_ZONE_SET_ACTIVATE);
    active = (ObjTypeActiveZoneDB *)fetch(&activeDb);
    if (active != NULL) {
        printf("in effect: %s\n", active->ZoneSetName != NULL ? active->ZoneSetName : "(none)");
        for (z = active->Zone; z != NULL && z->oid[0] != '\0'; ++z) printf("  active zone %s\n", z->oid);
        orvFreeObject(active);
    }
    printZone(&zone);

    /* A member removed from the zone, in a transaction of its own. */
    write16("start", &caps, TEQATTR_ZONE_TR_ACTIVE, ORV_ZONE_TRANSACTION_START);
    list[0] = members[1];
    memset(&list[1], 0, sizeof list[1]);
    check("RemoveSetMember zone member", RemoveSetMember(&zone, TEQATTR_ZONE_MEMBERS, list));
    write16("commit", &caps, TEQATTR_ZONE_TR_COMMIT, ORV_ZONE_TRANSACTION_COMMIT);
    printZone(&zone);

    /* The zone deleted: out of the defined database at the commit. */
    write16("start", &caps, TEQATTR_ZONE_TR_ACTIVE, ORV_ZONE_TRANSACTION_START);
    list[0] = zone;
    memset(&list[1], 0, sizeof list[1]);
    check("DeleteObjects zone", DeleteObjects(list));
    write16("commit", &caps, TEQATTR_ZONE_TR_COMMIT, ORV_ZONE_TRANSACTION_COMMIT);
    {
        ObjTypeGeneric *gone = NULL;
        printf("%-44s %d\n", "GetSingleObject deleted zone", GetSingleObject(&zone, &gone));
        if (gone != NULL) {
            orvFreeObject(gone);
            ++failures;
        }
    }

done:
    check("OrvAPI_CloseSession", OrvAPI_CloseSession(&session));
    OrvAPI_ShutdownOrvaneAPI();
    return failures == 0 ? 0 : 1;
}
