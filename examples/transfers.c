/*
 * transfers: opens a session through a switch, uploads that switch's
 * configuration (its first lines are printed), downloads one changed line,
 * then loads a firmware image onto the switch on a worker of the library and
 * follows the transfer through its events: "completion status: N" (code 8)
 * as it goes, "Download Failed: N" (code 10) when it fails.
 *
 *   transfers <user> <password> <switch-address> <switch-wwn> <image-file>
 *
 * The image file is written first: a header of 184 bytes whose bytes 8 and 9
 * hold the checksum of the body, and a body of zeros (checksum 0).
 * Everything the library hands out is released with orvFreeObject.
 */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <orvane/orvapi.h>

#define IMAGE_BODY (1024 * 1024)

static int writeImage(const char *path) {
    static unsigned char zeros[4096];
    FILE *f = fopen(path, "wb");
    int i;
    if (f == NULL) return -1;
    fwrite(zeros, 1, 184, f);
    for (i = 0; i < IMAGE_BODY / (int)sizeof zeros; ++i) fwrite(zeros, 1, sizeof zeros, f);
    return fclose(f);
}

static int parseWwn(const char *text, unsigned char *wwn) {
    unsigned int b[8];
    int i;
    if (sscanf(text, "%x:%x:%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) != 8)
        return -1;
    for (i = 0; i < 8; ++i) wwn[i] = (unsigned char)b[i];
    return 0;
}

static void pause200ms(void) {
    struct timespec t = {0, 200000000L};
    nanosleep(&t, NULL);
}

/* Prints the download events of the switch that arrived since *next; 1 once
 * the transfer's outcome has arrived (100 %, or a failure). */
static int followEvents(const char *switchOid, const char *wwnText, unsigned int *next) {
    EventMessage_t **events = NULL;
    int done = 0, i;
    if (GetEvents(*next, 0xffffffffu, 100, &events) != 0) return 0;
    for (i = 0; events[i] != NULL; ++i) {
        EventMessage_t *e = events[i];
        *next = e->eventId + 1;
        if (e->affectedObjects != NULL && strcmp(e->affectedObjects[0].oid, switchOid) == 0) {
            int percent = 0;
            if (e->code == 8 && sscanf(e->details.text, "completion status: %d", &percent) == 1) {
                printf("%s %d%%\n", wwnText, percent);
                if (percent == 100) done = 1;
            } else if (e->code == 10) {
                printf("%s %s\n", wwnText, e->details.text);
                done = 1;
            }
        }
        orvFreeObject(e);
    }
    orvFreeObject(events);
    return done;
}

int main(int argc, char **argv) {
    OID_t session, fabric, sw;
    unsigned char wwn[8];
    char *config = NULL, *status = NULL, *line, *wwnText = NULL;
    /* A value holds no blanks: each further word would count as a key. */
    char change[] = "switch.name:renamed-by-the-demo\n";
    OID_t list[2];
    unsigned int next = 0;
    int rc, i, failures = 0;

    if (argc != 6 || parseWwn(argv[4], wwn) != 0) {
        fprintf(stderr, "usage: %s <user> <password> <switch-address> <switch-wwn> <image-file>\n", argv[0]);
        return 2;
    }
    if (writeImage(argv[5]) != 0) {
        fprintf(stderr, "cannot write %s\n", argv[5]);
        return 1;
    }
    rc = OrvAPI_EstablishFabricSessionEx(argv[3], argv[1], argv[2], &session, &fabric);
    if (rc != 0 && rc != 500) {
        fprintf(stderr, "OrvAPI_EstablishFabricSessionEx: %d\n", rc);
        return 1;
    }
    WWNtoOID(wwn, 2, &sw);
    sw.sessionId = session.sessionId;
    WWNtoStr(wwn, &wwnText);

    rc = ConfigurationUpload(&sw, &config);
    printf("configuration of %s: %d\n", wwnText, rc);
    if (rc == 0) {
        for (i = 0, line = strtok(config, "\n"); line != NULL && i < 3; ++i, line = strtok(NULL, "\n"))
            printf("    %s\n", line);
        orvFreeObject(config);
    } else {
        ++failures;
    }
    rc = ConfigurationDownload(&sw, false, change);
    printf("download of \"switch.name:renamed-by-the-demo\": %d\n", rc);
    if (rc != 0) ++failures;

    memset(list, 0, sizeof list);
    list[0] = sw;
    rc = FirmwareDownloadDirect(list, argv[5], false, &status);
    printf("firmware download to %s started: %d\n", wwnText, rc);
    if (status != NULL) orvFreeObject(status);
    if (rc == 0) {
        /* At most two minutes; the transfer reports itself every 5 seconds. */
        for (i = 0; i < 600 && !followEvents(sw.oid, wwnText, &next); ++i) pause200ms();
        if (i == 600) {
            printf("no outcome within two minutes\n");
            ++failures;
        }
    } else {
        ++failures;
    }
    orvFreeObject(wwnText);
    /* The shutdown waits for the library's download worker. */
    OrvAPI_ShutdownOrvaneAPI();
    return failures == 0 ? 0 : 1;
}
