/*
 * discover: finds the fabrics that a list of proxy switches reaches and prints
 * each fabric with its switches, its proxy switches and its signature, then
 * the proxies that could not be reached.
 *
 *   discover <user> <password> <proxy-address> [<proxy-address> ...]
 *
 * Everything the library hands out is released with orvFreeObject.
 */
#include <stdio.h>
#include <stdlib.h>

#include <orvane/orvapi.h>

/* Reads the list in place and keeps nothing, so the list must still be unreleased. An empty list
   prints its title with (0) and no lines. */
static void printProxies(const char *title, const OrvAPI_ProxyEntryList *list) {
    int i;
    printf("%s (%d)\n", title, (int)list->iNumEntries);
    for (i = 0; i < list->iNumEntries; ++i)
        printf("    %s  user \"%s\"\n", list->pEntries[i].pcHostName, list->pEntries[i].pcUser);
}

int main(int argc, char **argv) {
    OrvAPI_FabricDiscoveryInfo *info = NULL;
    int i, rc;

    /* Four arguments are the least: program name, user, password and one proxy. Wrong usage ends
       with 2, a failed call with 1. */
    if (argc < 4) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address> [<proxy-address> ...]\n", argv[0]);
        return 2;
    }
    rc = OrvAPI_InitializeOrvaneAPI(NULL);
    if (rc != 0) {
        fprintf(stderr, "OrvAPI_InitializeOrvaneAPI: %d\n", rc);
        return 1;
    }
    /* Proxies start at argv[3]: with argc 5, entries 3 and 4 are appended, both with the same user
       and password. */
    for (i = 3; i < argc; ++i) {
        OrvAPI_ProxyEntry entry;
        entry.pcHostName = argv[i];
        entry.pcUser = argv[1];
        entry.pcPassword = argv[2];
        rc = OrvAPI_AppendProxyEntry(&entry);
        /* A proxy that can't be appended is reported and passed over; rc is overwritten by the
           next call, so it doesn't affect the exit status. */
        if (rc != 0)
            fprintf(stderr, "OrvAPI_AppendProxyEntry %s: %d\n", argv[i], rc);
    }

    rc = OrvAPI_DiscoverFabrics(&info);
    if (rc != 0) {
        fprintf(stderr, "OrvAPI_DiscoverFabrics: %d\n", rc);
        /* Once the library has started, each way out of main goes through the shutdown. */
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }

    printf("%d fabric(s)\n", (int)info->structFabIdentities.iNumIdentities);
    for (i = 0; i < info->structFabIdentities.iNumIdentities; ++i) {
        const OrvAPI_FabricIdentity *fabric = &info->structFabIdentities.pIdentities[i];
        /* Points into info, as fabric does, so neither may be used after info is released. */
        const OrvAPI_OIDList *switches = &fabric->structFabSig.structSwitchOIDs;
        int s;
        printf("fabric %s\n", fabric->structFabSig.structFabricOID.oid);
        printf("  switches (%d)\n", (int)switches->iNumOIDs);
        for (s = 0; s < switches->iNumOIDs; ++s)
            printf("    %s\n", switches->pOIDs[s].oid);
        printProxies("  proxies", &fabric->structProxyEntries);
        printf("  signature: fabric %s with %d switch(es)\n", fabric->structFabSig.structFabricOID.oid,
               (int)switches->iNumOIDs);
        /* The first fabric is the reference and is not compared with itself. With three fabrics,
           the second and third are each compared with the first, never with each other. */
        if (i > 0) {
            int32_t cmp = 0;
            /* The cast drops the const that comes from fabric. cmp is printed when the call
               answers 0; otherwise the line is left out. */
            if (OrvAPI_CompareFabricSignatures(&info->structFabIdentities.pIdentities[0].structFabSig,
                                               (OrvAPI_FabricSignature *)&fabric->structFabSig, &cmp) == 0)
                printf("  compared with the first fabric's signature: %d\n", (int)cmp);
        }
    }
    /* Both lists lie inside info, so they are printed before it is released. */
    printProxies("unreachable proxies", &info->structUnreachableEntries);
    printProxies("proxies without a fabric WWN", &info->structUnstableEntries);

    rc = orvFreeObject(info);
    if (rc != 0)
        fprintf(stderr, "orvFreeObject: %d\n", rc);
    OrvAPI_ShutdownOrvaneAPI();
    /* rc still holds the result of orvFreeObject here, so unreachable proxies alone don't make the
       program fail. */
    return rc == 0 ? 0 : 1;
}
