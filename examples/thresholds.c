/*
 * thresholds: reads and changes a threshold-monitoring rule of a fabric's
 * first switch: the CRC error boundaries of its ports (class KT_CLASS_PORT,
 * area KT_AREA_CRC) and the first threshold entry of that pair.
 *
 *   thresholds <user> <password> <proxy-address> [<low> <high>]
 *
 * A rule is named by an identifier made from the switch's identifier and a
 * class and area (EncodeKTClassAreaOID; a threshold entry also by its index,
 * EncodeKTThresholdEntryOID). Each class has its own areas (the header lists
 * them beside KT_CLASS_...): another pair answers ORV_ERR_KT_INVALID_CLASS_AREA
 * (-102). GetSingleObject reads the rule from the switch. To change it,
 * GetObjectTemplate gives a record that says "leave unchanged" in every field
 * (-1, ORV_KT_NO_NUMBER or ORV_KT_NO_TEXT); set the fields to change and hand
 * it to ModifyObject. New boundaries take effect with ApplyBoundaryChanges 1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane/orvapi.h>

static int failures;

static int check(const char *what, int rc) {
    printf("%-32s %d\n", what, rc);
    if (rc < 0) ++failures;
    return rc;
}

static void printClassArea(OID_t *oid) {
    ObjTypeGeneric *record = NULL;
    if (check("GetSingleObject class/area", GetSingleObject(oid, &record)) == ORV_SUCCESS) {
        const ObjTypeKTClassArea *r = (const ObjTypeKTClassArea *)record;
        printf("  class %d area %d: custom %d..%d %s (time base %d), default %d..%d, boundary level %d\n",
               (int)r->KTClass, (int)r->KTArea, (int)r->CustomLowBoundary, (int)r->CustomHighBoundary,
               r->CustomUnitString.text, (int)r->CustomTimeBase, (int)r->DefaultLowBoundary,
               (int)r->DefaultHighBoundary, (int)r->BoundaryLevelSelect);
        orvFreeObject(record);
    }
}

int main(int argc, char **argv) {
    OID_t session, fabric, sw, classArea, entry;
    ObjTypeGeneric **switches = NULL, *record = NULL;
    ObjTypeKTClassArea *change;
    int rc, low = 5, high = 50;

    if (argc != 4 && argc != 6) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address> [<low> <high>]\n", argv[0]);
        return 2;
    }
    if (argc == 6) {
        low = atoi(argv[4]);
        high = atoi(argv[5]);
    }
    memset(&session, 0, sizeof session);
    memset(&fabric, 0, sizeof fabric);
    rc = OrvAPI_EstablishFabricSessionEx(argv[3], argv[1], argv[2], &session, &fabric);
    if (rc < 0) {
        fprintf(stderr, "OrvAPI_EstablishFabricSessionEx %s: %d\n", argv[3], rc);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }

    /* The fabric's first switch. */
    rc = GetObjectsByType(&fabric, ORV_OBJTYPE_SWITCH, &switches);
    if (rc != ORV_SUCCESS || switches[0] == NULL) {
        fprintf(stderr, "GetObjectsByType switches: %d\n", rc);
        ++failures;
        goto done;
    }
    sw = switches[0]->oid;
    for (rc = 0; switches[rc] != NULL; ++rc) orvFreeObject(switches[rc]);
    orvFreeObject(switches);
    printf("switch %s\n", sw.oid);

    /* The rule's identifier, and the rule as the switch holds it. */
    if (check("EncodeKTClassAreaOID", EncodeKTClassAreaOID(&sw, KT_CLASS_PORT, KT_AREA_CRC, &classArea)) != 0)
        goto done;
    printf("  rule %s\n", classArea.oid);
    printClassArea(&classArea);

    /* Changed through a template: the boundaries alone, applied at once. */
    if (check("GetObjectTemplate", GetObjectTemplate(&classArea, &record)) != 0) goto done;
    change = (ObjTypeKTClassArea *)record;
    change->CustomLowBoundary = low;
    change->CustomHighBoundary = high;
    change->ApplyBoundaryChanges = 1;
    check("ModifyObject boundaries", ModifyObject(record));
    orvFreeObject(record);
    printClassArea(&classArea);

    /* The first threshold entry of the pair (one per watched port). */
    if (check("EncodeKTThresholdEntryOID", EncodeKTThresholdEntryOID(&sw, KT_CLASS_PORT, KT_AREA_CRC, 0, &entry)) ==
        0) {
        record = NULL;
        if (check("GetSingleObject entry", GetSingleObject(&entry, &record)) == ORV_SUCCESS) {
            const ObjTypeKTThresholdEntry *t = (const ObjTypeKTThresholdEntry *)record;
            printf("  entry %d \"%s\" (%s): status %d, value %d\n", (int)t->KTIndex, t->ThreshName.text,
                   t->ThreshLabel.text, (int)t->ThreshStatus, (int)t->ThreshCurrentValue);
            orvFreeObject(record);
        }
    }

done:
    check("OrvAPI_CloseSession", OrvAPI_CloseSession(&session));
    OrvAPI_ShutdownOrvaneAPI();
    return failures == 0 ? 0 : 1;
}
