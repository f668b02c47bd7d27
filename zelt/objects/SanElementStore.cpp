// The object-store operations of every level object: each forwards to the
// owning session.
#include "foundation/ObjID.h"
#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/session/Session.h"

// An element without a session answers 0 here; the lookups and creations below answer null.
uint32_t SanElement::GetSessionID() const {
    return m_session == nullptr ? 0 : static_cast<uint32_t>(m_session->GetSessionID());
}

sdd* SanElement::FindObject(std::string& oid) {
    return m_session == nullptr ? nullptr : m_session->FindObject(oid);
}

sdd* SanElement::FindObject(char const* oid) {
    if (m_session == nullptr || oid == nullptr) return nullptr;
    // The other overload needs a string it can refer to as non-const. A null pointer is turned
    // away first because std::string cannot be built from one.
    std::string text(oid);
    return FindObject(text);
}

sdd* SanElement::FindObjectNoSynch(std::string& oid) {
    return m_session == nullptr ? nullptr : m_session->FindObjectNoSynch(oid);
}

sdd* SanElement::CreateObject(unsigned short type, __wwn wwn) {
    return m_session == nullptr ? nullptr : m_session->CreateObject(type, wwn.bytes);
}

sdd* SanElement::CreateObject(unsigned short type, __wwn wwn, unsigned long number) {
    return m_session == nullptr ? nullptr : m_session->CreateObject(type, wwn.bytes, number);
}

sdd* SanElement::CreateObject(unsigned short type, __wwn first, unsigned short firstNumber, __wwn second,
                              unsigned short secondNumber) {
    if (m_session == nullptr) return nullptr;
    return m_session->CreateObject(type, first.bytes, firstNumber, second.bytes, secondNumber);
}

sdd* SanElement::CreateObject(unsigned short type, std::string& oid) {
    // An empty identifier creates nothing and never reaches the session.
    if (m_session == nullptr || oid.empty()) return nullptr;
    return m_session->CreateObject(type, oid);
}

sdd* SanElement::CreateObject(ObjID const& id) {
    return m_session == nullptr ? nullptr : m_session->CreateObject(id);
}

// Binds element to object and disposes of the one bound before; a null element only unbinds.
void bindLevelObject(sdd* object, SanElement* element) {
    SanElement* old = object->getVerObj();
    Session* session = element != nullptr ? element->GetSession() : nullptr;
    // When unbinding there is no new element to ask, so the old one names the session.
    if (session == nullptr && old != nullptr) session = old->GetSession();
    if (session != nullptr) {
        // With a session known, the whole exchange is left to it, the old element included.
        session->ReplaceLevelObject(object, element);
        return;
    }
    object->setVerObj(element);
    // Binding the same element again must not delete it. The object already points to the new
    // element when the old one goes.
    if (old != element) delete old;
}
