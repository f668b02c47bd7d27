/*
 * events: opens a session through one proxy switch, switches the fabric's
 * event notification on, registers a callback and prints the switch events
 * that arrive until a given number came or the wait ran out.
 *
 *   events <user> <password> <proxy-address> [<count> [<seconds>]]
 *
 * Eventing starts with a fabric's first session (the proxy switch is given
 * the library's event receiver), but the events reach the callbacks, the
 * socket clients and GetEvents only once notification is on:
 * AddObjectAttributes on the fabric's identifier with the attribute
 * VSTLATTR_FABRIC_ENABLE_EVENT, whose value is the event mask itself (1:
 * switch events; 2 also the threshold events of every switch; 0: off).
 *
 * The callback runs on the library's delivery thread; the record stays the
 * library's, so it copies what it needs. It prints "waiting for events" once
 * the callback is registered, which scripts/demo waits for before it makes
 * the simulated switch send one.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <orvane/orvapi.h>

static volatile int received;

static void onEvent(EventMessage_t *event) {
    printf("event %u: code %d subtype %d \"%s\" (%s %s) fabric %s\n", (unsigned)event->eventId, (int)event->code,
           (int)event->subtype, event->details.text, event->date.text, event->time.text, event->fabricOID.oid);
    if (event->affectedObjects != NULL) {
        const OID_t *object;
        for (object = event->affectedObjects; object->oid[0] != '\0'; ++object) printf("    affects %s\n", object->oid);
    }
    fflush(stdout);
    ++received;
}

int main(int argc, char **argv) {
    OID_t session, fabric;
    int want = argc > 4 ? atoi(argv[4]) : 1;
    int seconds = argc > 5 ? atoi(argv[5]) : 30;
    struct timespec pause = {0, 100 * 1000 * 1000};
    int rc, waited;

    if (argc < 4) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address> [<count> [<seconds>]]\n", argv[0]);
        return 2;
    }
    /* Opening through one named switch starts the library when needed. */
    rc = OrvAPI_EstablishFabricSessionEx(argv[3], argv[1], argv[2], &session, &fabric);
    if (rc != 0 && rc != 500) {
        fprintf(stderr, "OrvAPI_EstablishFabricSessionEx: %d\n", rc);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }
    printf("session %u on fabric %s\n", (unsigned)session.sessionId, fabric.oid);

    rc = AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, (void *)(uintptr_t)1);
    printf("event notification on: %d\n", rc);
    if (rc == 0) rc = RegisterForEventsCallback(onEvent);
    if (rc != 0) {
        fprintf(stderr, "switching events on: %d\n", rc);
        OrvAPI_CloseSession(&session);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }
    printf("waiting for events\n");
    fflush(stdout);
    for (waited = 0; received < want && waited < seconds * 10; ++waited) nanosleep(&pause, NULL);

    UnRegisterForEvents();
    AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, (void *)(uintptr_t)0);
    rc = OrvAPI_CloseSession(&session);
    printf("%d event(s); close: %d\n", received, rc);
    OrvAPI_ShutdownOrvaneAPI();
    return received >= want ? 0 : 1;
}
