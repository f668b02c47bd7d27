/*
 * Passes the creation and lookup of objects on to the element's session, answering null, or 0 for
 * the session id, when the element has none.
 */
#include "zelt/objects/LogSanElement.h"

#include "foundation/sdd.h"
#include "zelt/session/Session.h"

sdd* LogSanElement::CreateObject(unsigned short type, std::string& oid) {
    Session* s = GetSession();
    // An empty OID is turned away here; KVRMatrixChild depends on this when its parent is not a
    // matrix.
    if (s == nullptr || oid.empty()) return nullptr;
    return s->CreateObject(type, oid);
}

sdd* LogSanElement::CreateObject(unsigned short type, __wwn wwn) {
    Session* s = GetSession();
    if (s == nullptr) return nullptr;
    return s->CreateObject(type, wwn.bytes);
}

sdd* LogSanElement::FindObject(char const* oid) {
    Session* s = GetSession();
    if (s == nullptr || oid == nullptr) return nullptr;
    return s->FindObject(oid);
}

sdd* LogSanElement::FindObject(std::string& oid) { return FindObject(oid.c_str()); }

uint32_t LogSanElement::GetSessionID() const {
    Session* s = GetSession();
    return s == nullptr ? 0 : static_cast<uint32_t>(s->GetSessionID());
}
