// SanElement: the firmware-level version object that builds one managed
// object's API record. The attribute container holds one and destroys it
// through this virtual destructor; the object model derives its families
// from it (zelt/objects: PhySanElement for physical elements, LogSanElement
// for logical ones). The element knows the session whose connection it uses
// (not owned), its object-model level (12000, 12200, 12300, 22600, 33000)
// and a sub-level refining it (13020, 22600, 30000); both are 0 until the
// code that creates the element sets them.
#ifndef ZELT_SANELEMENT_H
#define ZELT_SANELEMENT_H

#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/WWNBytes.h"

class Session;
class sdd;
class ObjID;

class SanElement {
public:
    SanElement() = default;
    explicit SanElement(Session* session) : m_session(session) {}
    virtual ~SanElement() = default;
    // Builds the record of the object named by oid into *out (a block the
    // caller frees with orvFreeObject): an API code. An element that builds
    // no record answers -36 (not supported); every failure leaves *out null.
    virtual int BuildObject(OID_t oid, ObjTypeGeneric** out) {
        (void)oid;
        if (out != nullptr) *out = nullptr;
        return -36;
    }
    Session* GetSession() const { return m_session; }
    void SetSession(Session* session) { m_session = session; }

    // The owning session's id; 0 without a session.
    uint32_t GetSessionID() const;

    // The owning session's object store (zelt/objects/SanElementStore.cpp).
    // Each answers null, calling nothing, without a session. CreateObject
    // returns the object stored under the identifier text or creates, stores
    // and returns a new one; either way its "OID" and "ObjType" are written.
    sdd* FindObject(std::string& oid);      // under the session lock
    sdd* FindObject(char const* oid);
    sdd* FindObjectNoSynch(std::string& oid);  // for callers holding the lock
    sdd* CreateObject(unsigned short type, __wwn wwn);                  // type + WWN
    sdd* CreateObject(unsigned short type, __wwn wwn, unsigned long number);  // + "%08x"
    sdd* CreateObject(unsigned short type, __wwn first, unsigned short firstNumber, __wwn second,
                      unsigned short secondNumber);
    sdd* CreateObject(unsigned short type, std::string& oid);           // the text itself
    sdd* CreateObject(ObjID const& id);

    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    int GetSubLevel() const { return m_subLevel; }
    void SetSubLevel(int subLevel) { m_subLevel = subLevel; }

private:
    Session* m_session = nullptr;
    int32_t m_level = 0;
    int32_t m_subLevel = 0;
};

#endif
