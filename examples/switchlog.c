/*
 * switchlog: opens a session through one proxy switch and prints the error
 * log of each of its fabric's switches.
 *
 *   switchlog <user> <password> <proxy-address>
 *
 * A switch record names its error log object (SwitchErrorLog); reading that
 * object asks the switch for the log, which comes back through the library's
 * receiver of asynchronous responses (ORV_ERR_ARP_REQUEST_TIMEOUT, -4009,
 * when it never comes). The record's texts are part of its block: one
 * orvFreeObject releases all of it.
 */
#include <stdio.h>
#include <string.h>

#include <orvane/orvapi.h>

int main(int argc, char **argv) {
    OID_t session, fabric;
    ObjTypeGeneric **switches = NULL;
    int rc, i, failures = 0;

    if (argc != 4) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address>\n", argv[0]);
        return 2;
    }
    memset(&session, 0, sizeof session);
    memset(&fabric, 0, sizeof fabric);
    rc = OrvAPI_EstablishFabricSessionEx(argv[3], argv[1], argv[2], &session, &fabric);
    if (rc < 0) {
        fprintf(stderr, "OrvAPI_EstablishFabricSessionEx %s: %d\n", argv[3], rc);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }
    rc = GetObjectsByType(&fabric, ORV_OBJTYPE_SWITCH, &switches);
    if (rc != ORV_SUCCESS && rc != ORV_ERR_CHECK_OBJECTS) {
        fprintf(stderr, "GetObjectsByType: %d\n", rc);
        ++failures;
    }
    for (i = 0; switches != NULL && switches[i] != NULL; ++i) {
        const ObjTypeSwitch *sw = (const ObjTypeSwitch *)switches[i];
        ObjTypeGeneric *record = NULL;
        OID_t logId;
        if (sw->objType != ORV_OBJTYPE_SWITCH || sw->SwitchErrorLog.oid[0] == '\0') {
            orvFreeObject(switches[i]);
            continue;
        }
        logId = sw->SwitchErrorLog;
        rc = GetSingleObject(&logId, &record);
        printf("error log of %s (%s): %d\n", sw->SwitchName.text, logId.oid, rc);
        if (rc == ORV_SUCCESS) {
            const ObjTypeSwitchErrorLog *log = (const ObjTypeSwitchErrorLog *)record;
            printf("  last time stamp %s, save level %u\n", log->LastTimeStamp, (unsigned)log->SaveLevel);
            printf("%s\n", log->LogData);
        } else {
            ++failures;
        }
        if (record != NULL)
            orvFreeObject(record);
        orvFreeObject(switches[i]);
    }
    if (switches != NULL)
        orvFreeObject(switches);
    OrvAPI_CloseSession(&session);
    OrvAPI_ShutdownOrvaneAPI();
    return failures == 0 ? 0 : 1;
}
