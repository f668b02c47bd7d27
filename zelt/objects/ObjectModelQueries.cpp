/*
 * Answers object-model questions by building a record, copying out what was asked and freeing the
 * record again. The single-object queries share one path: a Record fetches by identifier text and
 * checks the type, then texts() or a field read takes the values. Callers reach the queries
 * through get(), which returns the installed replacement or, without one, the session-backed
 * default.
 */
#include "zelt/objects/ObjectModelQueries.h"

#include <atomic>
#include <cstring>

#include "zelt/session/Session.h"

namespace {

const int ERR_INVALID_PARAMETER = -3;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_SESSION = -222;

// What the session answers: the records its level objects build.
ObjectModelQueries g_session;
// Null means that g_session answers.
std::atomic<ObjectModelQueries*> g_queries{nullptr};

// The bounded length keeps the read inside the array even when the text fills it without a NUL.
std::string text(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

// The record of one object of the session, built by its level object; the
// holder frees it.
class Record {
public:
    Record() = default;
    ~Record() {
        if (r_ != nullptr) orvFreeObject(r_);
    }
    // A copy would free the same record twice.
    Record(Record const&) = delete;
    Record& operator=(Record const&) = delete;

    // 0, the session's code, or -21 when the record is not of the type.
    int fetch(Session* session, std::string const& oidText, uint16_t type) {
        if (session == nullptr) return ERR_INVALID_SESSION;
        // A text as long as the array is refused too, so the zeroed identifier keeps at least one
        // NUL after the copy.
        if (oidText.empty() || oidText.size() >= sizeof(OID_t::oid)) return ERR_INVALID_PARAMETER;
        OID_t oid{};
        std::memcpy(oid.oid, oidText.data(), oidText.size());
        oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
        // Call fetch once per Record: the pointer is overwritten here, not freed first.
        int rc = session->GetSingleObjectInSession(oid, &r_);
        if (rc != 0) return rc;
        // as() casts without a check, so this comparison is what makes the cast valid. A record of
        // another type stays held and is freed by the destructor.
        return r_ != nullptr && r_->objType == type ? 0 : ERR_NOT_FOUND;
    }
    template <class T>
    T* as() const {
        return reinterpret_cast<T*>(r_);
    }

private:
    ObjTypeGeneric* r_ = nullptr;
};

// The texts of a list of identifiers ended by one whose text is empty.
void texts(OID_t const* list, std::vector<std::string>& out) {
    // Appends to what the vector already holds; a null list adds nothing. The strings are copies,
    // so they outlive the record they came from.
    for (; list != nullptr && list->oid[0] != '\0'; ++list) out.push_back(text(*list));
}

}  // namespace

ObjectModelQueries::~ObjectModelQueries() = default;

int ObjectModelQueries::objectsByType(Session* session, uint16_t type, std::vector<ObjTypeGeneric*>& out) {
    if (session == nullptr) return ERR_INVALID_SESSION;
    return session->GetObjectsByType(type, out);
}

int ObjectModelQueries::nodeNPorts(Session* session, OID_t const& node, std::vector<std::string>& out) {
    Record r;
    int rc = r.fetch(session, text(node), ORV_OBJTYPE_NODE);
    if (rc == 0) texts(r.as<ObjTypeNode>()->Ports, out);
    return rc;
}

int ObjectModelQueries::fabricSwitches(Session* session, std::vector<std::string>& out) {
    // Needed before fetch's own check, because the session is dereferenced to get the fabric's
    // identifier.
    if (session == nullptr) return ERR_INVALID_SESSION;
    Record r;
    int rc = r.fetch(session, session->GetFabricOIDText(), ORV_OBJTYPE_FABRIC);
    if (rc == 0) texts(r.as<ObjTypeFabric>()->Switch, out);
    return rc;
}

int ObjectModelQueries::switchDomain(Session* session, std::string const& switchOID, int* domain) {
    if (domain == nullptr) return ERR_INVALID_PARAMETER;
    Record r;
    int rc = r.fetch(session, switchOID, ORV_OBJTYPE_SWITCH);
    if (rc == 0) *domain = r.as<ObjTypeSwitch>()->DomainId;
    return rc;
}

int ObjectModelQueries::portNPorts(Session* session, std::string const& portOID, std::vector<std::string>& out) {
    Record r;
    int rc = r.fetch(session, portOID, ORV_OBJTYPE_PORT);
    if (rc == 0) texts(r.as<ObjTypePort>()->AttchPort, out);
    return rc;
}

ObjectModelQueries& ObjectModelQueries::get() {
    // Loaded once, so the test and the dereference see the same pointer even if install() runs in
    // between.
    ObjectModelQueries* q = g_queries.load();
    return q != nullptr ? *q : g_session;
}

// The installed object must outlive every use of the reference get() handed out.
void ObjectModelQueries::install(ObjectModelQueries* queries) { g_queries.store(queries); }
