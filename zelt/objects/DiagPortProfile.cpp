#include "zelt/objects/DiagPortProfile.h"

#include <cstdio>

#include "foundation/sdd.h"

namespace {
const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_DIAG_PORT_PROFILE = 97;
}  // namespace

DiagPortProfile::DiagPortProfile(Session* session, sdd* port) : LogSanElement(session), m_port(port)
{
    std::string oid = BuildOIDStr();
    if (oid.empty()) return;
    m_object = CreateObject(TYPE_DIAG_PORT_PROFILE, oid);
    if (m_object != nullptr) m_object->addSet("setParent", m_port);
}

std::string DiagPortProfile::BuildOIDStr() const
{
    if (m_port == nullptr) return std::string();
    unsigned short type = 0;
    std::string portOID;
    if (!m_port->get("ObjType", &type) || type != TYPE_PORT || !m_port->get("OID", portOID)) return std::string();
    char head[8];
    std::snprintf(head, sizeof head, "%04x", TYPE_DIAG_PORT_PROFILE);
    return head + portOID;
}
