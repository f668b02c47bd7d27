/*
 * tracing: traces what the library does while it discovers the fabrics of
 * a proxy switch, into a file, then prints how many records each category
 * wrote there.
 *
 *   tracing <trace-file> <user> <password> <proxy-address>
 *
 * Tracing works in any state of the library, before its start too. A
 * category ("Vstl_Discovery", "Vstl_Session", ..., or "Vstl_All" for all
 * eight) is traced into one file; records are appended at once, and
 * passwords are never written. OrvAPI_Trace adds a line of the caller's.
 */
#include <stdio.h>
#include <string.h>

#include <orvane/orvapi.h>

int main(int argc, char **argv) {
    OrvAPI_TraceID all, mine;
    OrvAPI_ProxyEntry entry;
    OrvAPI_FabricDiscoveryInfo *info = NULL;
    char line[4096];
    int rc, records = 0, withPassword = 0;
    FILE *file;

    if (argc != 5) {
        fprintf(stderr, "usage: %s <trace-file> <user> <password> <proxy-address>\n", argv[0]);
        return 2;
    }
    all.pcTraceID = "Vstl_All";
    mine.pcTraceID = "Vstl_Ext_API";
    rc = OrvAPI_StartTracing(&all, argv[1]);
    if (rc != ORV_SUCCESS) {
        fprintf(stderr, "OrvAPI_StartTracing %s: %d\n", argv[1], rc);
        return 1;
    }
    OrvAPI_InitializeOrvaneAPI(NULL);
    OrvAPI_Trace(&mine, "tracing example: discovering");
    entry.pcHostName = argv[4];
    entry.pcUser = argv[2];
    entry.pcPassword = argv[3];
    OrvAPI_AppendProxyEntry(&entry);
    rc = OrvAPI_DiscoverFabrics(&info);
    printf("OrvAPI_DiscoverFabrics: %d, %d fabric(s)\n", rc,
           info != NULL ? (int)info->structFabIdentities.iNumIdentities : 0);
    if (info != NULL)
        orvFreeObject(info);
    OrvAPI_Trace(&mine, "tracing example: done");
    OrvAPI_ShutdownOrvaneAPI();
    OrvAPI_StopTracing(&all);

    file = fopen(argv[1], "r");
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    /* Each record starts with a line feed and holds twelve tab-separated
     * fields; the first line of a record is its start. */
    while (fgets(line, sizeof line, file) != NULL) {
        if (strchr(line, '\t') != NULL)
            ++records;
        if (strstr(line, argv[3]) != NULL)
            ++withPassword;
    }
    fclose(file);
    printf("%s: %d trace records, %d holding the password\n", argv[1], records, withPassword);
    return rc == ORV_SUCCESS && records > 0 && withPassword == 0 ? 0 : 1;
}
