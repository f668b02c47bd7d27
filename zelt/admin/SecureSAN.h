// Level objects of the security objects of a secure fabric: its
// capabilities (type 32), its active (33) and defined (48) policy sets, each
// active (34) and defined (49) policy. The capabilities and set records come
// from the security manager; a policy's record is built here from the
// switch's policy set text. The security statistics of a switch (type 50)
// are in SwitchChildren.h.
#ifndef ZELT_ADMIN_SECURESAN_H
#define ZELT_ADMIN_SECURESAN_H

#include "zelt/objects/LogSanElement.h"

class SCapabilities : public LogSanElement {
public:
    explicit SCapabilities(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Changes go through the security manager's attributes; these do nothing.
    virtual int activateSecTransaction() { return 0; }
    virtual int commitSecTransaction() { return 0; }
    virtual int setFCSAdminPassword() { return 0; }
    virtual int setNonFCSAdminPassword() { return 0; }
    virtual int getSecureModeStatus() { return 0; }
};

class DefinedPolicySet : public LogSanElement {
public:
    explicit DefinedPolicySet(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    virtual int setPolicySet(OID_t, unsigned short) { return 0; }
};

class ActivePolicySet : public LogSanElement {
public:
    explicit ActivePolicySet(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

// An active or defined policy: its name and members as the switch lists
// them (ObjTypeSecurityPolicy).
class SecurityPolicy : public LogSanElement {
public:
    explicit SecurityPolicy(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

#endif
