// Opening sessions: on a fabric an earlier discovery found
// (OrvAPI_EstablishSession, EstablishFabricSession) and on one named switch
// without discovery (OrvAPI_EstablishFabricSessionEx). Both end the same way:
// the new session takes the handle, discovers its fabric and is registered.
#include <cstring>
#include <memory>
#include <string>

#include <orvane/orvapi.h>

#include "connection/ClientSession.h"
#include "foundation/ApiTrace.h"
#include "zelt/session/ExportedCall.h"
#include "foundation/ObjID.h"
#include "foundation/ShutdownLock.h"
#include "foundation/WWNAddress.h"
#include "rpc/ARPMngr.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/ConnectionException.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/FabricIdentity.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/SessionSettings.h"
#include "zelt/session/SessionUtil.h"

namespace {

char const* const kSource = "orvaneacc/zelt/zelt_internal";
const unsigned short OBJTYPE_FABRIC = 9;
const unsigned short OBJTYPE_SESSION = 68;
const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_NO_SESSION = -89;
const int ERR_DISC_SESSION_NOT_FOUND = -93;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_FABRIC_WWN_CHANGED = -219;
const int SUCCESS_NO_ISL = 500;

void traceSession(char const* prefix, char const* method) { zelt::apiTrace(zelt::CAT_SESSION, prefix, method, kSource); }

void writeOID(OID_t* out, std::string const& text, uint32_t session) {
    std::memset(out->oid, 0, sizeof out->oid);
    std::strncpy(out->oid, text.c_str(), sizeof out->oid - 1);
    out->sessionId = session;
}

// The WWN of a fabric identifier text of exactly 20 hexadecimal digits (the
// object type is not looked at); false for any other text.
bool fabricWWNOf(OID_t const& oid, unsigned char wwn[8]) {
    if (strnlen(oid.oid, sizeof oid.oid) != 20 || !checkOIDFormat(&oid)) return false;
    unsigned int type = 0;
    return OIDUtil::scanTypeAndWWN(oid.oid, 20, &type, wwn) == 9;
}

// Discards a session that was not registered, with the handle it was given
// (each released once: the session releases the handle it keeps).
void discard(Session* session, _CONX_DESCRIPTOR* handle) {
    bool kept = session->GetConxHandle() == handle;
    if (!kept) ConxUtil::destroyConxDescriptor(handle);
    session->Release();
}

// Announces the asynchronous-response receiver to the switch when one runs
// (the call finds the host's address facing the switch itself).
void announceReceiver(_CONX_DESCRIPTOR* handle) {
    uint16_t port = ARPMngr::listenPort();
    if (port != 0) rpcEnableArr(handle, 0, port);
}

void installVerifier(_CONX_DESCRIPTOR* handle, Session* session) {
    try {
        Fabric_Connection_Impl_RPC* c = ConxUtil::getPrimaryRPCConn_NonConst(handle);
        c->setTransactionVerifier(session);
        ConxUtil::returnRPCConn(c, handle);
    } catch (ConnectionException const&) {
        // The session has lost its connection meanwhile; nothing to verify.
    }
}

// The handle of a new client session: 0, or the translated code of its
// failure (the client session is then deleted with its connection).
int makeHandle(ClientSession* client, _CONX_DESCRIPTOR** handle, WWNAddress const* knownFabric = nullptr) {
    try {
        *handle = ConxUtil::createConxDescriptor(client, knownFabric);
    } catch (ConnectionException const& e) {
        delete client;
        return errTranslation(e.getCode());
    }
    return 0;
}

// The steps every opening ends with, once the handle is made: a new session
// takes the handle and discovers the fabric; then it is registered,
// announced to the switch and its eventing started. 0 or 500 with the new
// session's identifiers written; otherwise the code, nothing left behind.
int completeOpening(_CONX_DESCRIPTOR* handle, std::string const& user, OID_t* sessionOut, OID_t* fabricOut) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    Session* session = mgr->CreateNewSession();
    if (session == nullptr) {
        ConxUtil::destroyConxDescriptor(handle);
        return ERR_NO_MEMORY;
    }
    uint32_t id = static_cast<uint32_t>(session->GetSessionID());
    handle->session = session;
    handle->sessionId = id;
    unsigned char fabricWWN[8];
    std::memcpy(fabricWWN, handle->fabricWWN, sizeof fabricWWN);
    int rc;
    try {
        rc = session->GetFabricSnapshot(handle, reinterpret_cast<char*>(fabricWWN));
    } catch (...) {
        discard(session, handle);
        throw;
    }
    if (rc != 0 && rc != SUCCESS_NO_ISL) {
        discard(session, handle);
        return errTranslation(rc);
    }
    if (user != SessionSettings::readOnlyUser()) session->SetAccessPermission(3);
    // Held until the opening is done: a close of all sessions may remove the
    // session as soon as it is registered.
    session->AddRef();
    SessionRef hold(session);
    if (!mgr->AddSession(session)) {
        discard(session, handle);
        return ERR_NO_MEMORY;
    }
    ClientSession* client = handle->clientSession;
    if (client != nullptr && client->isSecureSANSession()) SessionUtil::markSecureFabric(WWNAddress(fabricWWN));

    OID_t fabricId;
    writeOID(&fabricId, session->GetFabricOIDText(), id);
    if (fabricOut != nullptr) *fabricOut = fabricId;
    announceReceiver(handle);
    installVerifier(handle, session);
    if (EventManager::exists()) EventManager::instance()->startEventServer(session, fabricId, nullptr);
    writeOID(sessionOut, session->GetSessionOIDText(), id);
    return rc;
}

// A fabric found by the last discovery, opened by its identity.
int establishOnIdentity(OrvAPI_FabricIdentity* identity, OID_t* sessionOut) {
    unsigned char wwn[8];
    if (!fabricWWNOf(identity->structFabSig.structFabricOID, wwn)) return ERR_INVALID_PARAMETER;
    std::shared_ptr<FabricIdentity> found = DiscoveredFabricInfoCache::getCache()->getFabricIdentity(WWNAddress(wwn));
    if (!found) {
        traceSession("Unable to establish session. Session not previously discovered.", "Int_OrvAPI_EstablishSession");
        return ERR_DISC_SESSION_NOT_FOUND;
    }
    SessionUtil* util = SessionUtil::getSessionUtil();
    if (util == nullptr) return ERR_API_NOT_INITIALIZED;
    ClientSession* client = nullptr;
    try {
        client = util->openFabricSession(*found);
    } catch (ConnectionException const& e) {
        return errTranslation(e.getCode());
    }
    std::string user = client->getProxyEntry().getUser();
    _CONX_DESCRIPTOR* handle = nullptr;
    int rc = makeHandle(client, &handle);
    if (rc != 0) return rc;
    if (std::memcmp(handle->fabricWWN, wwn, sizeof wwn) != 0) {
        // The proxy switch now belongs to another fabric.
        ConxUtil::destroyConxDescriptor(handle);
        return ERR_FABRIC_WWN_CHANGED;
    }
    OID_t fabricId;
    rc = completeOpening(handle, user, sessionOut, &fabricId);
    if (rc == 0 || rc == SUCCESS_NO_ISL) identity->structFabSig.structFabricOID.sessionId = fabricId.sessionId;
    return rc;
}

}  // namespace

int Int_OrvAPI_EstablishSession(OrvAPI_FabricIdentity* identity, OID_t* session) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (identity == nullptr || session == nullptr) return ERR_INVALID_PARAMETER;
    zelt::RoutineTrace trace("Int_OrvAPI_EstablishSession", kSource);
    return establishOnIdentity(identity, session);
}

int Int_EstablishFabricSession(OID_t* fabric, char const* user, char const* password) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (fabric == nullptr || user == nullptr || password == nullptr) return ERR_INVALID_PARAMETER;
    unsigned int type = 0;
    if (OIDUtil::scanTypeAndWWN(fabric->oid, 4, &type, nullptr) < 1 || type != OBJTYPE_FABRIC)
        return ERR_INVALID_PARAMETER;
    zelt::RoutineTrace trace("Int_EstablishFabricSession", kSource);
    unsigned char wwn[8];
    if (!fabricWWNOf(*fabric, wwn)) return ERR_INVALID_PARAMETER;
    std::shared_ptr<FabricIdentity> found = DiscoveredFabricInfoCache::getCache()->getFabricIdentity(WWNAddress(wwn));
    if (!found) {
        traceSession("Unable to establish session. Session not previously discovered.", "Int_EstablishFabricSession");
        return ERR_DISC_SESSION_NOT_FOUND;
    }
    // The cached identity keeps the login for later openings through it.
    found->setProxyUsersAndPasswords(user, password);
    OrvAPI_FabricIdentity temporary;
    std::memset(&temporary, 0, sizeof temporary);
    writeOID(&temporary.structFabSig.structFabricOID, ObjID(0, OBJTYPE_FABRIC, WWNAddress(wwn)).toString(), 0);
    OID_t session;
    std::memset(&session, 0, sizeof session);
    int rc = establishOnIdentity(&temporary, &session);
    if (rc == SUCCESS_NO_ISL) rc = 0;
    if (rc == 0) fabric->sessionId = session.sessionId;
    return rc;
}

int Int_OrvAPI_EstablishFabricSessionEx(char const* host, char const* user, char const* password, OID_t* sessionOut,
                                        OID_t* fabricOut) {
    std::unique_ptr<ShutdownLock> guard = InitializationMgr::enterCall(false);
    int state = InitializationMgr::initializeOnDemand();
    if (state != 0) return state;
    if (host == nullptr || user == nullptr || password == nullptr || sessionOut == nullptr || fabricOut == nullptr)
        return ERR_INVALID_PARAMETER;
    FabricProxyEntry entry(user, password, IPAddress(host));
    Fabric_Connection_Impl_RPC* connection = nullptr;
    try {
        connection = SessionUtil::createRPCConnection(entry);
    } catch (ConnectionException const&) {
        return ERR_CONX_FAILED;
    }
    // Released with the connection unless a client session takes it over.
    struct Chosen {
        Fabric_Connection_Impl_RPC* c;
        ~Chosen() { SessionUtil::destroyRPCConnection(c); }
    } chosen{connection};
    bool secure = true;
    // The fabric's WWN read for the fallback rule also serves the handle.
    std::unique_ptr<WWNAddress> fabric;
    try {
        connection->loginRPCSecure_const();
    } catch (ConnectionException const& e) {
        try {
            fabric.reset(new WWNAddress(connection->getFabricWWNAddress()));
        } catch (ConnectionException const&) {
            // The fabric is not known: it cannot be known to be secure.
        }
        if (!SessionUtil::mayFallBack(e, [host] { return std::string(host); }, fabric.get())) return errTranslation(e.getCode());
        try {
            connection->loginRPC_const();
            secure = false;
        } catch (ConnectionException const& plain) {
            return plain.getCode() == -56 ? ERR_NO_SESSION : errTranslation(plain.getCode());
        }
    }
    connection->setFabricSecurityMode(secure ? ConnectionDescriptor::INT_SECURE_SAN_MODE
                                             : ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    ClientSession* client = new ClientSession(entry, connection, secure);
    chosen.c = nullptr;
    _CONX_DESCRIPTOR* handle = nullptr;
    int rc = makeHandle(client, &handle, fabric.get());
    if (rc != 0) return rc;
    return completeOpening(handle, user, sessionOut, fabricOut);
}

extern "C" {

int OrvAPI_EstablishSession(OrvAPI_FabricIdentity* pIdentity, OID_t* pSessionOID) {
    return zelt::exportedCall("OrvAPI_EstablishSession", kSource, [&] { return Int_OrvAPI_EstablishSession(pIdentity, pSessionOID); });
}

int EstablishFabricSession(OID_t* pFabricOID, const char* pcUser, const char* pcPassword) {
    return zelt::exportedCall("EstablishFabricSession", kSource, [&] { return Int_EstablishFabricSession(pFabricOID, pcUser, pcPassword); });
}

int OrvAPI_EstablishFabricSessionEx(const char* pcHost, const char* pcUser, const char* pcPassword, OID_t* pSessionOID,
                                    OID_t* pFabricOID) {
    return zelt::exportedCall("OrvAPI_EstablishFabricSessionEx", kSource, [&] {
        return Int_OrvAPI_EstablishFabricSessionEx(pcHost, pcUser, pcPassword, pSessionOID, pFabricOID);
    });
}

}  // extern "C"
