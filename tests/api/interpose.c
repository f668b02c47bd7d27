/*
 * A program that defines, besides its own code, a function of every name
 * the library keeps internal (interposers.c, generated from the library's
 * core: Base64Encode, threadProc, the XDR routines, ...), each stopping the
 * program when called, and exports them all (-rdynamic). The library must go
 * on using its own: the program opens a session, lists the fabric's
 * switches and closes it.
 *
 *   interpose <fabricsim control socket> <scenario folder>
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane/orvapi.h>

#include "sim_control.h"

extern const int interposerCount;

int main(int argc, char **argv) {
    SimControl sim;
    char command[1024], answer[1024], *save = NULL, *word;
    char host[32] = "";
    OID_t session, fabric;
    ObjTypeGeneric **switches = NULL;
    int rc, n = 0, i;

    if (argc != 3) {
        fprintf(stderr, "usage: %s <control socket> <scenario folder>\n", argv[0]);
        return 2;
    }
    if (interposerCount < 100) {
        fprintf(stderr, "only %d internal names to define: the core was not read\n", interposerCount);
        return 1;
    }
    if (!simOpen(&sim, argv[1]))
        return 1;
    snprintf(command, sizeof command, "loadfile %s/two_fabrics.scn", argv[2]);
    if (!simCommand(&sim, command, answer, sizeof answer)) {
        fprintf(stderr, "%s: %s\n", command, answer);
        return 1;
    }
    /* "ok <block> <blue one> <blue two> <red one> ..." */
    strtok_r(answer, " ", &save);
    strtok_r(NULL, " ", &save);
    for (i = 0; i < 3 && (word = strtok_r(NULL, " ", &save)) != NULL; ++i)
        snprintf(host, sizeof host, "%s", word);

    memset(&session, 0, sizeof session);
    memset(&fabric, 0, sizeof fabric);
    rc = OrvAPI_EstablishFabricSessionEx(host, "admin", "password", &session, &fabric);
    if (rc != 0 && rc != 500) {
        fprintf(stderr, "a session through %s answered %d\n", host, rc);
        return 1;
    }
    rc = GetObjectsByType(&fabric, ORV_OBJTYPE_SWITCH, &switches);
    for (i = 0; rc == 0 && switches[i] != NULL; ++i, ++n)
        orvFreeObject(switches[i]);
    if (switches != NULL)
        orvFreeObject(switches);
    if (rc != 0 || n != 3) {
        fprintf(stderr, "the red fabric's switches: %d, %d of 3\n", rc, n);
        return 1;
    }
    rc = OrvAPI_CloseSession(&session);
    if (rc != 0) {
        fprintf(stderr, "closing the session: %d\n", rc);
        return 1;
    }
    OrvAPI_ShutdownOrvaneAPI();
    simClose(&sim);
    printf("%d internal names defined by the program; a session opened, listed 3 switches and closed\n",
           interposerCount);
    return 0;
}
