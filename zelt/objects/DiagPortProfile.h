// The diagnostics profile of a port (object type 97): the port's test
// settings and last results. Constructing one names it ("0061" + the port's
// identifier), finds or creates its object and links the port as its
// parent. Its record comes with the port test support; until then it
// answers -36 (not supported) from BuildObject.
#ifndef ZELT_OBJECTS_DIAGPORTPROFILE_H
#define ZELT_OBJECTS_DIAGPORTPROFILE_H

#include <string>

#include "zelt/objects/LogSanElement.h"

class sdd;

class DiagPortProfile : public LogSanElement {
public:
    DiagPortProfile(Session* session, sdd* port);
    // "0061" + the port's "OID" when the port is a port object (type 1);
    // empty otherwise.
    std::string BuildOIDStr() const;
    sdd* GetPort() const { return m_port; }
    sdd* GetObject() const { return m_object; }

private:
    sdd* m_port = nullptr;
    sdd* m_object = nullptr;  // the profile's own object, or null
};

#endif
