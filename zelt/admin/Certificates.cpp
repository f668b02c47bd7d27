// A switch's certificate: checking that it can be addressed, reading its
// certificate signing request and installing a certificate. The switch-call
// library's codes reach the caller as they are.
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/admin/AdminCall.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

char const* const kSource = "orvaneacc/zelt/secureSAN";
const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_OBJ = -13;
const int ERR_INVALID_VALUE = -35;

struct Target {
    SessionLock lock;
    unsigned char wwn[8] = {};
    _CONX_DESCRIPTOR* handle = nullptr;
};

// The switch of the identifier, its session held locked for the call.
int findSwitch(OID_t* oid, Target& t) {
    if (oid == nullptr) return ERR_INVALID_OBJ;
    SessionMgr* mgr = SessionMgr::PeekSessionMgr();
    if (mgr == nullptr) return ERR_INVALID_OBJ;
    OID_t key = *oid;
    Session* session = mgr->FindSession(&key, &t.lock);
    if (session == nullptr) return ERR_INVALID_OBJ;
    std::string text = kvr::oidText(*oid);
    sdd* object = session->FindObject(text);
    unsigned short type = 0;
    if (object == nullptr || !object->get("ObjType", &type) || type != 2) return ERR_INVALID_OBJ;
    auto const* wwn = static_cast<unsigned char const*>(object->get("WWN"));
    if (wwn == nullptr) return ERR_INVALID_OBJ;
    std::memcpy(t.wwn, wwn, 8);
    void* handle = nullptr;
    int rc = GetCnxHdl(object, &handle);
    if (rc != 0) return rc;
    t.handle = static_cast<_CONX_DESCRIPTOR*>(handle);
    return 0;
}

}  // namespace

extern "C" {

int CreateCertificateSigningRequest(OID_t* pSwitchOID) {
    return admincall::run("CreateCertificateSigningRequest", kSource, admincall::Trace::Always, [&] {
        Target t;
        return findSwitch(pSwitchOID, t);
    });
}

int GetCertificateSigningRequest(OID_t* pSwitchOID, char** ppRequest) {
    return admincall::run("GetCertificateSigningRequest", kSource, admincall::Trace::Always, [&] {
        Target t;
        int rc = findSwitch(pSwitchOID, t);
        if (rc != 0) return rc;
        if (ppRequest == nullptr) return ERR_INVALID_PARAMETER;
        SecCountedText csr = {};
        rc = secGetCSR(t.handle, t.wwn, &csr);
        if (rc != 0) return rc;
        // The request is handed out as a text: one that holds a NUL before
        // its last counted byte would reach the caller cut short.
        if (csr.text != nullptr && csr.length > 1 &&
            strnlen(csr.text, static_cast<size_t>(csr.length)) < static_cast<size_t>(csr.length) - 1) {
            freeMemoryObject(csr.text);
            return ERR_INVALID_VALUE;
        }
        // Zero-filled with room to spare: the text ends with a NUL whatever
        // the switch sent, an empty request included.
        char* text = static_cast<char*>(orvLibMemAlloc(static_cast<int>(csr.length) + 10));
        if (text != nullptr && csr.length > 0 && csr.text != nullptr) std::memcpy(text, csr.text, csr.length);
        if (csr.text != nullptr) freeMemoryObject(csr.text);
        *ppRequest = text;
        return text == nullptr ? ERR_NO_MEMORY : 0;
    });
}

int InstallCertificate(OID_t* pSwitchOID, char* pcCertificate) {
    return admincall::run("InstallCertificate", kSource, admincall::Trace::Always, [&] {
        Target t;
        int rc = findSwitch(pSwitchOID, t);
        if (rc != 0) return rc;
        if (pcCertificate == nullptr) return ERR_INVALID_PARAMETER;
        SecCountedText cert = {};
        cert.length = static_cast<uint32_t>(std::strlen(pcCertificate));
        cert.text = pcCertificate;
        return secSetCA(t.handle, t.wwn, &cert);
    });
}

}  // extern "C"
