// The branch of the version objects for logical elements (performance-
// monitor capabilities, matrices, monitors, operation results), with the
// object-store operations of a version object on its owning session.
#ifndef ZELT_OBJECTS_LOGSANELEMENT_H
#define ZELT_OBJECTS_LOGSANELEMENT_H

#include <string>

#include "foundation/SanElement.h"
#include "foundation/WWNBytes.h"

class sdd;

class LogSanElement : public SanElement {
public:
    LogSanElement() = default;
    explicit LogSanElement(Session* session) { SetSession(session); }

    // Finds or creates the owning session's object under the OID text,
    // setting its "OID" and "ObjType" when it makes it; null without a
    // session or for an empty text.
    sdd* CreateObject(unsigned short type, std::string& oid);
    // The object of the type and WWN ("%04x" and 16 hexadecimal digits).
    sdd* CreateObject(unsigned short type, __wwn wwn);
    // The owning session's object of that OID text; null when none or
    // without a session.
    sdd* FindObject(char const* oid);
    sdd* FindObject(std::string& oid);
    // The owning session's id; 0 without one.
    uint32_t GetSessionID() const;
};

#endif
