// SanElement: the firmware-level version object that builds one managed
// object's API record. The attribute container holds one and destroys it
// through this virtual destructor; the object model adds the operations.
// The element knows the session whose connection it uses (not owned).
#ifndef ZELT_SANELEMENT_H
#define ZELT_SANELEMENT_H

#include <orvane/orvapi.h>

class Session;

class SanElement {
public:
    virtual ~SanElement() = default;
    // Builds the record of the object named by oid into *out (a block the
    // caller frees with orvFreeObject): an API code. An element that builds
    // no record answers -36 (not supported).
    virtual int BuildObject(OID_t oid, ObjTypeGeneric** out) {
        (void)oid;
        if (out != nullptr) *out = nullptr;
        return -36;
    }
    Session* GetSession() const { return m_session; }
    void SetSession(Session* session) { m_session = session; }

private:
    Session* m_session = nullptr;
};

#endif
