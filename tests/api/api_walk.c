/*
 * The exported interface walked phase by phase the way a C program uses it,
 * against the simulated fabric. It is compiled as C against the installed
 * header and shared library only (tests/api/installed_package.sh), so it
 * also shows that the header stays valid C and that the installed library
 * carries everything a caller links against.
 *
 *   api_walk <fabricsim control socket> <scenario folder> <release> <work folder>
 *
 * Each phase builds on the ones before it; the walk stops at the first phase
 * that fails. Later phases of the interface (objects, events, zoning, the
 * XML entry) go between sessions and shutdown.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <orvane/orvapi.h>

#include "sim_control.h"

static int failures;

#define CHECK(cond)                                                        \
    do {                                                                   \
        if (!(cond)) {                                                     \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                    \
        }                                                                  \
    } while (0)

/* A call that returns one of the library's codes. */
#define CHECK_RC(expected, call)                                                                    \
    do {                                                                                            \
        int rc_ = (call);                                                                           \
        if (rc_ != (expected)) {                                                                    \
            fprintf(stderr, "%s:%d: %s gave %d, expected %d\n", __FILE__, __LINE__, #call, rc_, (expected)); \
            ++failures;                                                                             \
        }                                                                                           \
    } while (0)

/* The fabric identifiers of the scenario two_fabrics.scn: red has the lower
 * WWN, three switches; blue two. */
#define RED_FABRIC "0009100000051e000a00"
#define BLUE_FABRIC "0009200000051e000b00"

/* A login the walk adds to the proxy switches; the trace file must never
 * show its password. */
#define USER "walker"
#define PASSWORD "Wk-7c1f-secret"

typedef struct Walk {
    SimControl sim;
    const char *release;
    char blue1[32], red1[32], red2[32]; /* switch addresses */
    char dead[32];                      /* an address no switch answers on */
    char traceFile[512];
    OrvAPI_TraceID traceAll, traceApi;
} Walk;

static OrvAPI_ProxyEntry entry(char *host, char *user, char *password) {
    OrvAPI_ProxyEntry e;
    e.pcHostName = host;
    e.pcUser = user;
    e.pcPassword = password;
    return e;
}

static int appendProxy(char *host, char *user, char *password) {
    OrvAPI_ProxyEntry e = entry(host, user, password);
    return OrvAPI_AppendProxyEntry(&e);
}

/* The listed entry of host, or NULL. */
static const OrvAPI_ProxyEntry *findEntry(const OrvAPI_ProxyEntryList *list, const char *host) {
    int i;
    for (i = 0; i < list->iNumEntries; ++i)
        if (strcmp(list->pEntries[i].pcHostName, host) == 0)
            return &list->pEntries[i];
    return NULL;
}

/* Whether the whole file holds text. */
static int fileHolds(const char *path, const char *text) {
    static char buf[1 << 20];
    size_t n;
    FILE *f = fopen(path, "r");
    if (f == NULL)
        return 0;
    n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    return strstr(buf, text) != NULL;
}

/* ---- start: version, tracing, the calls before and after the start ------ */
static void phaseStart(Walk *w) {
    const char *version = getVersion();
    char expected[128];
    OrvAPI_FabricDiscoveryInfo *info = NULL;
    OrvAPI_ProxyEntryList *list = NULL;
    unsigned char *block;
    int i, zeroed = 1;

    CHECK(version != NULL && version == getVersion());
    snprintf(expected, sizeof expected, " TNX_API %s ", w->release);
    CHECK(version != NULL && strstr(version, expected) != NULL);

    /* Nothing but tracing and the conversions works before the start. */
    CHECK_RC(-98, OrvAPI_DiscoverFabrics(&info));
    CHECK_RC(-98, OrvAPI_ListProxyEntries(&list));
    CHECK_RC(-98, appendProxy(w->red1, USER, PASSWORD));
    CHECK_RC(-98, OrvAPI_ShutdownOrvaneAPI());
    CHECK_RC(-98, KtSetThreshold(NULL, NULL));
    /* An event handed in before the start goes nowhere; the performance
     * monitors' fabric calls answer 0 at any time. */
    debugTriggerEvent(NULL);
    CHECK_RC(0, DeleteFabricKVRObjects(NULL));
    CHECK_RC(0, ResetFabricKVRObjects(NULL));
    CHECK_RC(0, OrvAPI_StartTracing(&w->traceAll, w->traceFile));

    CHECK_RC(0, OrvAPI_InitializeOrvaneAPI(NULL));
    CHECK_RC(-99, OrvAPI_InitializeOrvaneAPI(NULL));
    CHECK_RC(0, OrvAPI_Trace(&w->traceApi, "api walk: library started"));

    /* Blocks of the library's memory manager go back through orvFreeObject,
     * once; a block the library did not hand out is refused. */
    block = orvLibMemAlloc(64);
    CHECK(block != NULL);
    if (block != NULL) {
        for (i = 0; i < 64; ++i)
            zeroed = zeroed && block[i] == 0;
        CHECK(zeroed);
        CHECK_RC(0, orvFreeObject(block));
        CHECK_RC(-13, orvFreeObject(block));
    }
    CHECK_RC(-13, orvFreeObject(expected));
}

/* ---- identifiers: conversions a caller makes before it has a session ----- */
static void phaseIdentifiers(Walk *w) {
    unsigned char wwn[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0x00, 0x0a, 0x01};
    OID_t sw, group, back, ref;
    char *text = NULL;
    int first = 0, last = 0, domain = 0, port = 0;
    (void)w;

    CHECK_RC(0, WWNtoOID(wwn, 2, &sw));
    CHECK(strcmp(sw.oid, "0002100000051e000a01") == 0 && sw.sessionId == 0);
    CHECK_RC(-3, WWNtoOID(NULL, 2, &sw));
    CHECK_RC(0, OrvAPI_WWNtoOIDInSession(7, wwn, 2, &back));
    CHECK(strcmp(back.oid, sw.oid) == 0 && back.sessionId == 7);

    CHECK_RC(0, WWNtoStr(wwn, &text));
    CHECK(text != NULL && strcmp(text, "10:00:00:05:1e:00:0a:01") == 0);
    CHECK_RC(0, orvFreeObject(text));

    CHECK_RC(0, EncodeSwitchPortGroupOID(sw, 4, 7, &group));
    CHECK_RC(0, DecodeSwitchPortGroupOID(group, &back, &first, &last));
    CHECK(strcmp(back.oid, sw.oid) == 0 && first == 4 && last == 7);
    CHECK_RC(-3, EncodeSwitchPortGroupOID(sw, 7, 4, &group));

    CHECK_RC(0, EncodeDomainPortRef(3, 12, &ref));
    CHECK_RC(0, DecodeDomainPortRef(ref, &domain, &port));
    CHECK(domain == 3 && port == 12);
    CHECK_RC(-3, EncodeDomainPortRef(240, 1, &ref));
}

/* ---- proxies: the proxy switch list ------------------------------------- */
static void phaseProxies(Walk *w) {
    char *hosts[3];
    OrvAPI_ProxyEntryList *list = NULL;
    OrvAPI_ProxyEntry missing = entry("127.0.0.250", "", "");
    const OrvAPI_ProxyEntry *e;
    int i;

    /* A host list without logins, as a configuration gives it. */
    hosts[0] = w->red2;
    hosts[1] = w->red2;
    hosts[2] = NULL;
    CHECK_RC(0, InitializeOrvane(hosts));

    CHECK_RC(0, appendProxy(w->red1, USER, PASSWORD));
    CHECK_RC(0, appendProxy(w->dead, USER, PASSWORD));
    CHECK_RC(0, appendProxy(w->blue1, USER, PASSWORD));
    CHECK_RC(-200, appendProxy(w->red1, USER, PASSWORD));
    CHECK_RC(-3, appendProxy(NULL, USER, PASSWORD));
    CHECK_RC(-201, OrvAPI_RemoveProxyEntry(&missing));
    CHECK_RC(-3, OrvAPI_ListProxyEntries(NULL));

    CHECK_RC(0, OrvAPI_ListProxyEntries(&list));
    CHECK(list != NULL);
    if (list == NULL)
        return;
    CHECK(list->iNumEntries == 4);
    CHECK(findEntry(list, w->red2) != NULL);
    e = findEntry(list, w->red1);
    CHECK(e != NULL && strcmp(e->pcUser, USER) == 0);
    for (i = 0; i < list->iNumEntries; ++i)
        CHECK(list->pEntries[i].pcPassword != NULL && list->pEntries[i].pcPassword[0] == '\0');
    CHECK_RC(0, orvFreeObject(list));
}

/* ---- discovery: fabrics, their signatures and identities ----------------- */
static void phaseDiscovery(Walk *w) {
    OrvAPI_FabricDiscoveryInfo *info = NULL;
    FabricIdentitiesType *ids = NULL;
    OrvAPI_FabricSignature *now = NULL;
    int32_t cmp = 99;

    CHECK_RC(-3, OrvAPI_DiscoverFabrics(NULL));
    CHECK_RC(0, OrvAPI_DiscoverFabrics(&info));
    CHECK(info != NULL);
    if (info == NULL)
        return;
    CHECK(info->structFabIdentities.iNumIdentities == 2);
    if (info->structFabIdentities.iNumIdentities == 2) {
        OrvAPI_FabricIdentity *red = &info->structFabIdentities.pIdentities[0];
        OrvAPI_FabricIdentity *blue = &info->structFabIdentities.pIdentities[1];
        OrvAPI_FabricSignature part;

        CHECK(strcmp(red->structFabSig.structFabricOID.oid, RED_FABRIC) == 0);
        CHECK(red->structFabSig.structSwitchOIDs.iNumOIDs == 3);
        CHECK(red->structProxyEntries.iNumEntries == 2);
        CHECK(findEntry(&red->structProxyEntries, w->red1) != NULL);
        CHECK(findEntry(&red->structProxyEntries, w->red2) != NULL);
        CHECK(strcmp(blue->structFabSig.structFabricOID.oid, BLUE_FABRIC) == 0);
        CHECK(blue->structFabSig.structSwitchOIDs.iNumOIDs == 2);

        /* Signatures compare by their switch lists; a caller may compare a
         * record of its own, here the red fabric without its last switch. */
        CHECK_RC(0, OrvAPI_CompareFabricSignatures(&red->structFabSig, &red->structFabSig, &cmp));
        CHECK(cmp == 0);
        CHECK_RC(0, OrvAPI_CompareFabricSignatures(&red->structFabSig, &blue->structFabSig, &cmp));
        CHECK(cmp == -2);
        part = red->structFabSig;
        part.structSwitchOIDs.iNumOIDs = 2;
        CHECK_RC(0, OrvAPI_CompareFabricSignatures(&part, &red->structFabSig, &cmp));
        CHECK(cmp == -1);
        CHECK_RC(-3, OrvAPI_CompareFabricSignatures(&part, NULL, &cmp));

        /* The signature as it is now is a session's: without one, -21. */
        CHECK_RC(-21, OrvAPI_GetFabricSignature(&red->structFabSig.structFabricOID, &now));
    }
    CHECK(info->structUnreachableEntries.iNumEntries == 1 &&
          strcmp(info->structUnreachableEntries.pEntries[0].pcHostName, w->dead) == 0);
    CHECK(info->structUnstableEntries.iNumEntries == 0);
    CHECK_RC(0, orvFreeObject(info));

    /* The same fabrics as identifiers with their proxies' host names, ended
     * by an element with an empty identifier. */
    CHECK_RC(0, GetFabricIdentities(&ids));
    CHECK(ids != NULL);
    if (ids == NULL)
        return;
    CHECK(strcmp(ids[0].structOID.oid, RED_FABRIC) == 0 && ids[0].ppcProxyHosts != NULL);
    CHECK(strcmp(ids[1].structOID.oid, BLUE_FABRIC) == 0 && ids[1].ppcProxyHosts != NULL);
    if (ids[1].ppcProxyHosts != NULL)
        CHECK(strcmp(ids[1].ppcProxyHosts[0], w->blue1) == 0 && ids[1].ppcProxyHosts[1][0] == '\0');
    CHECK(ids[2].structOID.oid[0] == '\0' && ids[2].ppcProxyHosts == NULL);
    CHECK_RC(0, orvFreeObject(ids));
}

/* The entries of a session list, up to the one with an empty identifier. */
static int listed(const OID_t *list) {
    int n = 0;
    while (list != NULL && list[n].oid[0] != '\0')
        ++n;
    return n;
}

/* Releases every record of a list, then the list. */
static void releaseObjects(ObjTypeGeneric **list) {
    int i;
    for (i = 0; list != NULL && list[i] != NULL; ++i)
        CHECK_RC(0, orvFreeObject(list[i]));
    if (list != NULL)
        CHECK_RC(0, orvFreeObject(list));
}

/* ---- sessions: one per fabric, listed, brought up to date and closed ----- */
static void phaseSessions(Walk *w) {
    OrvAPI_FabricDiscoveryInfo *info = NULL;
    OrvAPI_FabricSignature *now = NULL;
    OID_t red, blue, *list = NULL;
    ObjTypeGeneric **objects = NULL;
    int rc;
    (void)w;

    CHECK_RC(0, OrvAPI_DiscoverFabrics(&info));
    CHECK(info != NULL && info->structFabIdentities.iNumIdentities == 2);
    if (info == NULL || info->structFabIdentities.iNumIdentities != 2) {
        if (info != NULL)
            orvFreeObject(info);
        return;
    }
    /* The red fabric through its proxy entries' login: a fabric of three
     * switches whose links are read. */
    CHECK_RC(0, OrvAPI_EstablishSession(&info->structFabIdentities.pIdentities[0], &red));
    CHECK(strcmp(red.oid, "0044100000051e000a00") == 0 && red.sessionId != 0);
    /* The blue fabric by its identifier, with a login given here. */
    blue = info->structFabIdentities.pIdentities[1].structFabSig.structFabricOID;
    CHECK_RC(0, EstablishFabricSession(&blue, USER, PASSWORD));
    CHECK(blue.sessionId != 0 && blue.sessionId != red.sessionId);
    CHECK_RC(0, orvFreeObject(info));

    CHECK_RC(0, OrvAPI_ListSessions(NULL, &list));
    CHECK(listed(list) == 2);
    if (list != NULL)
        CHECK_RC(0, orvFreeObject(list));

    CHECK_RC(0, OrvAPI_SyncSession(&red, &now));
    CHECK(now != NULL && strcmp(now->structFabricOID.oid, RED_FABRIC) == 0 && now->structSwitchOIDs.iNumOIDs == 3);
    if (now != NULL)
        CHECK_RC(0, orvFreeObject(now));

    /* The sessions' own records, then every object (records, or error
     * records for objects that cannot be built): each record, then the list. */
    CHECK_RC(-20, GetObjectsByType(NULL, 3, &objects));
    CHECK_RC(0, GetObjectsByType(NULL, 68, &objects));
    CHECK(objects != NULL && objects[0] != NULL && objects[0]->objType == 68 && objects[1] != NULL &&
          objects[2] == NULL);
    releaseObjects(objects);
    objects = NULL;
    rc = GetAllObjects(&objects);
    CHECK((rc == 0 || rc == -221) && objects != NULL && objects[0] != NULL);
    releaseObjects(objects);

    /* Creation, deletion and set members refuse what names nothing. */
    {
        ObjTypeGeneric head;
        OID_t made, none;
        memset(&head, 0, sizeof head);
        memset(&made, 0, sizeof made);
        memset(&none, 0, sizeof none);
        head.objType = 35;
        CHECK_RC(ORV_ERR_INVALID_PARAMETER, CreateFabricObject(NULL, &head, &made));
        CHECK_RC(0, DeleteObjects(NULL));
        CHECK_RC(ORV_ERR_BAD_OBJECT, DeleteSingleObject(NULL));
        CHECK_RC(0, DeleteObjects(&none));
        CHECK_RC(ORV_ERR_INVALID_PARAMETER, AddSetMember(&red, VSTLATTR_ZONE_MEMBER_SET, NULL));
        CHECK_RC(ORV_ERR_INVALID_PARAMETER, RemoveSetMember(NULL, VSTLATTR_ZONE_MEMBER_SET, &none));
        CHECK_RC(0, ZoningObjectNameExists(&red, NULL, &made));
    }

    /* A threshold entry's write names its switch; one no session holds, or
     * no entry, is refused before any request. */
    {
        ObjTypeKTThresholdEntry entry;
        OID_t nowhere;
        memset(&entry, 0, sizeof entry);
        memset(&nowhere, 0, sizeof nowhere);
        strcpy(nowhere.oid, "00021000000099999999");
        entry.objType = 37;
        CHECK_RC(ORV_ERR_INVALID_PARAMETER, KtSetThreshold(&red, NULL));
        CHECK_RC(ORV_ERR_NOT_FOUND, KtSetThreshold(NULL, &entry));
        CHECK_RC(ORV_ERR_NOT_FOUND, KtSetThreshold(&nowhere, &entry));
    }

    CHECK_RC(0, OrvAPI_CloseSession(&red));
    CHECK_RC(-222, OrvAPI_CloseSession(&red));
    CHECK_RC(0, CloseFabricSession(&blue));
    CHECK_RC(0, OrvAPI_ListSessions(NULL, &list));
    CHECK(list != NULL && listed(list) == 0);
    if (list != NULL)
        CHECK_RC(0, orvFreeObject(list));
}

/* ---- events: notification switched on with an attribute write ------------ */
static int simDo(Walk *w, const char *command, char *answer, size_t size);
static volatile int eventsSeen;
static volatile int rscnSeen;

static void onEvent(EventMessage_t *event) {
    ++eventsSeen;
    if (event->code == 5 && strcmp(event->fabricOID.oid, BLUE_FABRIC) == 0)
        ++rscnSeen;
}

static void phaseEvents(Walk *w) {
    /* The blue fabric's RSCN (event 65, fabric format) about blue two,
     * reported by the fabric's WWN. */
    const char *line = "65:0:1000:32:0:0:5:30:0:11:0:5:0:16:0:0:5:30:0:11:2\n";
    char command[512], answer[256], *at;
    OID_t session, fabric, missing;
    struct timespec pause = {0, 50 * 1000 * 1000};
    /* The blue fabric's WWN and blue two's, as the line above carries them. */
    const unsigned char blueWwn[8] = {0x20, 0x00, 0x00, 0x05, 0x1e, 0x00, 0x0b, 0x00};
    const unsigned char blueTwo[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0x00, 0x0b, 0x02};
    API_eventInfoType injected;
    int waited;

    CHECK_RC(0, OrvAPI_EstablishFabricSessionEx(w->blue1, USER, PASSWORD, &session, &fabric));
    CHECK(strcmp(fabric.oid, BLUE_FABRIC) == 0);
    CHECK_RC(0, RegisterForEventsCallback(onEvent));
    /* Without notification the switch's events reach no client. */
    at = command + snprintf(command, sizeof command, "event %s hex ", w->blue1);
    for (; *line != '\0' && at + 3 < command + sizeof command; ++line)
        at += snprintf(at, 3, "%02x", (unsigned char)*line);
    CHECK(simDo(w, command, answer, sizeof answer));
    for (waited = 0; waited < 10; ++waited)
        nanosleep(&pause, NULL);
    CHECK(rscnSeen == 0);

    memset(&missing, 0, sizeof missing);
    CHECK_RC(-3, AddObjectAttributes(&missing, VSTLATTR_FABRIC_ENABLE_EVENT, (void *)(uintptr_t)1));
    CHECK_RC(0, AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, (void *)(uintptr_t)1));
    CHECK(simDo(w, command, answer, sizeof answer));
    for (waited = 0; rscnSeen == 0 && waited < 200; ++waited)
        nanosleep(&pause, NULL);
    CHECK(rscnSeen == 1);

    /* The same event handed in by the program, as if the switch had sent it. */
    memset(&injected, 0, sizeof injected);
    injected.eventType = 65;
    injected.eventTime = 1000;
    memcpy(injected.reporterWwn, blueWwn, sizeof blueWwn);
    memcpy(injected.rscnSwitchWwn, blueTwo, sizeof blueTwo);
    debugTriggerEvent(&injected);
    for (waited = 0; rscnSeen == 1 && waited < 200; ++waited)
        nanosleep(&pause, NULL);
    CHECK(rscnSeen == 2);

    CHECK_RC(0, AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, (void *)(uintptr_t)0));
    CHECK_RC(0, UnRegisterForEvents());
    CHECK_RC(0, OrvAPI_CloseSession(&session));
}

/* ---- adapters: the firmware download refuses what it cannot start ------- */
static void phaseAdapters(Walk *w) {
    unsigned char wwn[8] = {0x21, 0x00, 0x00, 0x00, 0xc9, 0x00, 0x00, 0x01};
    OID_t hba, nport;
    char image[200];
    (void)w;

    memset(image, 0, sizeof image);
    CHECK_RC(0, WWNtoOID(wwn, 7, &hba));
    CHECK_RC(0, WWNtoOID(wwn, 26, &nport));
    CHECK_RC(-13, HBAFirmwareDownload(NULL, image, (int)sizeof image, "image.bin", 0));
    CHECK_RC(-13, HBAFirmwareDownload(&nport, image, (int)sizeof image, "image.bin", 0));
    CHECK_RC(-3, HBAFirmwareDownload(&hba, image, (int)sizeof image, "/a/b/", 0));
    /* No session holds the adapter yet. */
    CHECK_RC(-21, HBAFirmwareDownload(&hba, image, (int)sizeof image, "image.bin", 0));
}

/* ---- shutdown: the library stops, traces end, and it starts again -------- */
static void phaseShutdown(Walk *w) {
    OrvAPI_ProxyEntryList *list = NULL;

    CHECK_RC(0, OrvAPI_Trace(&w->traceApi, "api walk: shutting down"));
    CHECK_RC(0, OrvAPI_ShutdownOrvaneAPI());
    CHECK_RC(-98, OrvAPI_ShutdownOrvaneAPI());
    CHECK_RC(-98, OrvAPI_ListProxyEntries(&list));
    CHECK_RC(0, OrvAPI_StopTracing(&w->traceAll));
    CHECK(fileHolds(w->traceFile, "api walk: library started"));
    CHECK(fileHolds(w->traceFile, "api walk: shutting down"));
    CHECK(!fileHolds(w->traceFile, PASSWORD));

    /* A second start begins with an empty proxy list. */
    CHECK_RC(0, OrvAPI_InitializeOrvaneAPI(NULL));
    CHECK_RC(0, OrvAPI_ListProxyEntries(&list));
    CHECK(list != NULL && list->iNumEntries == 0);
    if (list != NULL)
        CHECK_RC(0, orvFreeObject(list));
    CHECK_RC(0, OrvAPI_ShutdownOrvaneAPI());
}

static const struct {
    const char *name;
    void (*run)(Walk *);
} phases[] = {
    {"start", phaseStart},
    {"identifiers", phaseIdentifiers},
    {"proxies", phaseProxies},
    {"discovery", phaseDiscovery},
    {"sessions", phaseSessions},
    {"events", phaseEvents},
    {"adapters", phaseAdapters},
    {"shutdown", phaseShutdown},
};

/* One control command; an error answer is reported. */
static int simDo(Walk *w, const char *command, char *answer, size_t size) {
    if (simCommand(&w->sim, command, answer, size))
        return 1;
    fprintf(stderr, "fabricsim %s: %s\n", command, answer);
    return 0;
}

/* Loads the scenario and notes its switch addresses; the simulator unloads
 * it when the control channel closes. */
static int loadFabric(Walk *w, const char *scenarioDir) {
    char command[1024], answer[1024], *word, *save = NULL;
    const char *addresses[8];
    int n = 0, block;

    snprintf(command, sizeof command, "loadfile %s/two_fabrics.scn", scenarioDir);
    if (!simDo(w, command, answer, sizeof answer))
        return 0;
    /* "ok <block> <address>..." in the order of the scenario's switches:
     * blue one, blue two, red one, red two, red three. */
    strtok_r(answer, " ", &save);
    word = strtok_r(NULL, " ", &save);
    block = word != NULL ? atoi(word) : 0;
    while (n < 8 && (word = strtok_r(NULL, " ", &save)) != NULL)
        addresses[n++] = word;
    if (block <= 0 || n != 5) {
        fprintf(stderr, "unexpected answer to %s\n", command);
        return 0;
    }
    snprintf(w->blue1, sizeof w->blue1, "%s", addresses[0]);
    snprintf(w->red1, sizeof w->red1, "%s", addresses[2]);
    snprintf(w->red2, sizeof w->red2, "%s", addresses[3]);
    snprintf(w->dead, sizeof w->dead, "127.0.%d.99", block);

    snprintf(command, sizeof command, "addr-add %s", w->dead);
    if (!simDo(w, command, answer, sizeof answer))
        return 0;
    /* The walk's own login on the proxies it logs in through. */
    snprintf(command, sizeof command, "modify %s user " USER " " PASSWORD " 4", w->red1);
    if (!simDo(w, command, answer, sizeof answer))
        return 0;
    snprintf(command, sizeof command, "modify %s user " USER " " PASSWORD " 4", w->blue1);
    return simDo(w, command, answer, sizeof answer);
}

int main(int argc, char **argv) {
    Walk w;
    size_t i;

    if (argc != 5) {
        fprintf(stderr, "usage: %s <control socket> <scenario folder> <release> <work folder>\n", argv[0]);
        return 2;
    }
    memset(&w, 0, sizeof w);
    w.release = argv[3];
    snprintf(w.traceFile, sizeof w.traceFile, "%s/api_walk.trace", argv[4]);
    remove(w.traceFile);
    w.traceAll.pcTraceID = "Vstl_All";
    w.traceApi.pcTraceID = "Vstl_Ext_API";
    if (!simOpen(&w.sim, argv[1]) || !loadFabric(&w, argv[2]))
        return 1;

    for (i = 0; i < sizeof phases / sizeof phases[0]; ++i) {
        int before = failures;
        phases[i].run(&w);
        printf("phase %s: %s\n", phases[i].name, failures == before ? "ok" : "FAILED");
        fflush(stdout);
        if (failures != before)
            break;
    }
    simClose(&w.sim);
    return failures == 0 ? 0 : 1;
}
