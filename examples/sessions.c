/*
 * sessions: discovers the fabrics that a list of proxy switches reaches, opens
 * a session on each, lists the open sessions, brings each up to date with its
 * fabric and closes it.
 *
 *   sessions <user> <password> <proxy-address> [<proxy-address> ...]
 *
 * Opening answers 500 when the fabric's inter-switch links could not be
 * built; the session is usable all the same. Everything the library hands
 * out is released with orvFreeObject.
 */
#include <stdio.h>
#include <string.h>

#include <orvane/orvapi.h>

#define MAX_FABRICS 16

int main(int argc, char **argv) {
    OrvAPI_FabricDiscoveryInfo *info = NULL;
    OID_t sessions[MAX_FABRICS];
    OID_t *list = NULL;
    int opened = 0, failures = 0;
    int i, rc;

    if (argc < 4) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address> [<proxy-address> ...]\n", argv[0]);
        return 2;
    }
    rc = OrvAPI_InitializeOrvaneAPI(NULL);
    if (rc != 0) {
        fprintf(stderr, "OrvAPI_InitializeOrvaneAPI: %d\n", rc);
        return 1;
    }
    for (i = 3; i < argc; ++i) {
        OrvAPI_ProxyEntry entry;
        entry.pcHostName = argv[i];
        entry.pcUser = argv[1];
        entry.pcPassword = argv[2];
        OrvAPI_AppendProxyEntry(&entry);
    }
    rc = OrvAPI_DiscoverFabrics(&info);
    if (rc != 0) {
        fprintf(stderr, "OrvAPI_DiscoverFabrics: %d\n", rc);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }

    for (i = 0; i < info->structFabIdentities.iNumIdentities && opened < MAX_FABRICS; ++i) {
        OrvAPI_FabricIdentity *fabric = &info->structFabIdentities.pIdentities[i];
        rc = OrvAPI_EstablishSession(fabric, &sessions[opened]);
        printf("open fabric %s: %d", fabric->structFabSig.structFabricOID.oid, rc);
        if (rc == 0 || rc == 500) {
            printf(" (session %s, id %u)\n", sessions[opened].oid, (unsigned)sessions[opened].sessionId);
            ++opened;
        } else {
            printf("\n");
            ++failures;
        }
    }
    orvFreeObject(info);

    rc = OrvAPI_ListSessions(NULL, &list);
    if (rc == 0) {
        printf("open sessions:\n");
        for (i = 0; list[i].oid[0] != '\0'; ++i) printf("    %s id %u\n", list[i].oid, (unsigned)list[i].sessionId);
        orvFreeObject(list);
    } else {
        fprintf(stderr, "OrvAPI_ListSessions: %d\n", rc);
        ++failures;
    }

    for (i = 0; i < opened; ++i) {
        OrvAPI_FabricSignature *signature = NULL;
        rc = OrvAPI_SyncSession(&sessions[i], &signature);
        printf("sync session %u: %d", (unsigned)sessions[i].sessionId, rc);
        if (signature != NULL) {
            printf(", fabric %s with %d switch(es)", signature->structFabricOID.oid,
                   (int)signature->structSwitchOIDs.iNumOIDs);
            orvFreeObject(signature);
        }
        printf("\n");
        if (rc != 0 && rc != 501) ++failures;
        rc = OrvAPI_CloseSession(&sessions[i]);
        printf("close session %u: %d\n", (unsigned)sessions[i].sessionId, rc);
        if (rc != 0) ++failures;
    }
    OrvAPI_ShutdownOrvaneAPI();
    return failures == 0 ? 0 : 1;
}
