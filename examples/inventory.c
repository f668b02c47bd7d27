/*
 * inventory: opens a session through one proxy switch and lists its fabric:
 * the switches, their ports with their types and what is attached, the
 * N-ports, nodes and devices.
 *
 *   inventory <user> <password> <proxy-address>
 *
 * GetObjectsByType wants the fabric's identifier (not the session's) as its
 * parent. Every list it hands out is a null-terminated array of records: each
 * record is released with orvFreeObject, then the array. A list may hold
 * error records (type ORV_OBJTYPE_ERROR) for objects whose record could not
 * be read; the call then answers ORV_ERR_CHECK_OBJECTS (-221).
 */
#include <stdio.h>
#include <string.h>

#include <orvane/orvapi.h>

/* "xx:xx:xx:xx:xx:xx:xx:xx" of an 8-byte WWN. */
static const char *wwnText(const unsigned char *wwn, char *text, size_t size) {
    snprintf(text, size, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", wwn[0], wwn[1], wwn[2], wwn[3], wwn[4], wwn[5],
             wwn[6], wwn[7]);
    return text;
}

/* The port types of port and N-port records. */
static const char *portTypeName(unsigned type) {
    switch (type) {
    case ORV_PORT_TYPE_OTHER: return "port";
    case ORV_PORT_TYPE_F_PORT: return "F_Port";
    case ORV_PORT_TYPE_FL_PORT: return "FL_Port";
    case ORV_PORT_TYPE_E_PORT: return "E_Port";
    case ORV_PORT_TYPE_N_PORT: return "N_Port";
    case ORV_PORT_TYPE_NL_PORT: return "NL_Port";
    case ORV_PORT_TYPE_B_PORT: return "B_Port";
    case ORV_PORT_TYPE_SWITCH_PORT: return "switch port";
    default: return "other";
    }
}

/* A switch's role; a switch that is not online (SwitchState other than
 * ORV_SWITCH_STATE_ONLINE) has the role ORV_SWITCH_ROLE_NOT_ONLINE. */
static const char *roleName(unsigned role) {
    switch (role) {
    case ORV_SWITCH_ROLE_PRINCIPAL: return "principal";
    case ORV_SWITCH_ROLE_OTHER: return "online";
    case ORV_SWITCH_ROLE_NOT_ONLINE: return "not online";
    default: return "role unknown";
    }
}

static const char *portStateName(unsigned state) {
    switch (state) {
    case ORV_PORT_STATE_ENABLED: return "enabled";
    case ORV_PORT_STATE_DISABLED: return "disabled";
    default: return "state unknown";
    }
}

static void printRecord(const ObjTypeGeneric *record) {
    char wwn[32];
    const OID_t *attached;
    switch (record->objType) {
    case ORV_OBJTYPE_SWITCH: {
        const ObjTypeSwitch *s = (const ObjTypeSwitch *)record;
        printf("  switch %-12s %s domain %u firmware %s, %s (%u, state %u)\n", s->SwitchName.text,
               wwnText(s->WWN, wwn, sizeof wwn), (unsigned)s->DomainId, s->FirmwareVersion.text,
               roleName(s->SwitchRole), (unsigned)s->SwitchRole, (unsigned)s->SwitchState);
        break;
    }
    case ORV_OBJTYPE_PORT: {
        const ObjTypePort *p = (const ObjTypePort *)record;
        printf("  port %2u of %s: %s (%u), %s", (unsigned)p->PortNumber, p->Owner.oid,
               portTypeName(p->PortType), (unsigned)p->PortType, portStateName(p->PortState));
        for (attached = p->AttchPort; attached != NULL && attached->oid[0] != '\0'; ++attached)
            printf(", attached %s", attached->oid);
        printf("\n");
        break;
    }
    case ORV_OBJTYPE_NPORT: {
        const ObjTypeNPort *n = (const ObjTypeNPort *)record;
        printf("  N-port %s id %06x %s of node %s\n", wwnText(n->WWN, wwn, sizeof wwn), (unsigned)n->PortId,
               portTypeName(n->PortType), n->Owner.oid);
        break;
    }
    case ORV_OBJTYPE_NODE: {
        const ObjTypeNode *n = (const ObjTypeNode *)record;
        printf("  node %s \"%s\" device %s\n", wwnText(n->WWN, wwn, sizeof wwn), n->NodeSymbolicName.text,
               n->Device.oid);
        break;
    }
    case ORV_OBJTYPE_DEVICE: {
        const ObjTypeDevice *d = (const ObjTypeDevice *)record;
        printf("  device %s type %u of node %s\n", d->oid.oid, (unsigned)d->DeviceType, d->Node.oid);
        break;
    }
    case ORV_OBJTYPE_ERROR: {
        const ObjTypeError *e = (const ObjTypeError *)record;
        printf("  (no record of %s: %d)\n", e->failedObject.oid, (int)e->errorCode);
        break;
    }
    default:
        printf("  %s\n", record->oid.oid);
    }
}

/* Lists one type: the number of records, or -1 when the call failed. */
static int list(OID_t *fabric, unsigned short type, const char *what) {
    ObjTypeGeneric **records = NULL;
    int rc = GetObjectsByType(fabric, type, &records);
    int n = 0;
    printf("%s:", what);
    if (rc == ORV_ERR_NOT_FOUND) {
        printf(" none\n");
        return 0;
    }
    if (rc != ORV_SUCCESS && rc != ORV_ERR_CHECK_OBJECTS) {
        printf(" GetObjectsByType answered %d\n", rc);
        return -1;
    }
    printf("\n");
    for (; records[n] != NULL; ++n) {
        printRecord(records[n]);
        orvFreeObject(records[n]);
    }
    orvFreeObject(records);
    return n;
}

int main(int argc, char **argv) {
    static const struct {
        unsigned short type;
        const char *what;
    } types[] = {{ORV_OBJTYPE_SWITCH, "switches"}, {ORV_OBJTYPE_PORT, "ports"}, {ORV_OBJTYPE_NPORT, "N-ports"},
                 {ORV_OBJTYPE_NODE, "nodes"},      {ORV_OBJTYPE_DEVICE, "devices"}};
    OID_t session, fabric;
    int rc, failures = 0;
    size_t i;

    if (argc != 4) {
        fprintf(stderr, "usage: %s <user> <password> <proxy-address>\n", argv[0]);
        return 2;
    }
    memset(&session, 0, sizeof session);
    memset(&fabric, 0, sizeof fabric);
    /* Starts the library as well; 500 (ORV_SUCCESS_NO_ISL) is a success. */
    rc = OrvAPI_EstablishFabricSessionEx(argv[3], argv[1], argv[2], &session, &fabric);
    if (rc < 0) {
        fprintf(stderr, "OrvAPI_EstablishFabricSessionEx %s: %d\n", argv[3], rc);
        OrvAPI_ShutdownOrvaneAPI();
        return 1;
    }
    printf("session %u on fabric %s (%d)\n", (unsigned)session.sessionId, fabric.oid, rc);
    for (i = 0; i < sizeof types / sizeof types[0]; ++i)
        if (list(&fabric, types[i].type, types[i].what) < 0)
            ++failures;
    rc = OrvAPI_CloseSession(&session);
    if (rc != ORV_SUCCESS) {
        fprintf(stderr, "OrvAPI_CloseSession: %d\n", rc);
        ++failures;
    }
    OrvAPI_ShutdownOrvaneAPI();
    return failures == 0 ? 0 : 1;
}
