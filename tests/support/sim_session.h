// Session handles on switches of the simulated fabric, made the way the
// library's session openers make them, for tests that drive the switch calls
// and the sessions directly.
#ifndef TESTS_SUPPORT_SIM_SESSION_H
#define TESTS_SUPPORT_SIM_SESSION_H

#include <cstdint>
#include <string>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "connection/ClientSession.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/SessionUtil.h"

namespace orvtest {

// A handle on the proxy switch at 'address' over a new connection logged in
// with the plain login as admin; throws as the connection does.
inline _CONX_DESCRIPTOR* openPlainHandle(const std::string& address) {
    FabricProxyEntry entry("admin", "password", IPAddress(address.c_str()));
    Fabric_Connection_Impl_RPC* c =
        SessionUtil::createRPCConnection(entry, ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    if (c == nullptr) return nullptr;
    return ConxUtil::createConxDescriptor(new ClientSession(entry, c, false));
}

// A new session (not yet registered) that keeps the handle: its fabric object,
// named after the handle's fabric, holds the handle as "HDL". The fabric
// object is handed out through 'fabric' when asked for.
inline Session* newSessionKeeping(_CONX_DESCRIPTOR* handle, sdd** fabric = nullptr) {
    Session* session = SessionMgr::GetSessionMgr()->CreateNewSession();
    if (session == nullptr) return nullptr;
    uint32_t id = static_cast<uint32_t>(session->GetSessionID());
    ObjID fabricId(id, 9, WWNAddress(handle->fabricWWN));
    session->SetFabricOIDText(fabricId.toString());
    sdd* object = session->CreateObject(fabricId);
    object->add("HDL", static_cast<void*>(handle));
    handle->session = session;
    handle->sessionId = id;
    if (fabric != nullptr) *fabric = object;
    return session;
}

}  // namespace orvtest

#endif
