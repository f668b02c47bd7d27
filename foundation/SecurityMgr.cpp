/*
 * Keeps one manager in an atomic pointer and forwards its operations to the Base64 functions,
 * handing their results back unchanged. A successful initialize must come before getSecurityMgr
 * can give a manager. The pointer it gives is not counted, so users must be done with it before
 * shutdown deletes the object.
 */
#include "foundation/SecurityMgr.h"

#include "foundation/Base64.h"
#include "foundation/SecurityUtil.h"

std::atomic<SecurityMgr_Ifc *> SecurityMgr_Ifc::POBJ_SECURITYMGR{nullptr};

SecurityMgr_Ifc::~SecurityMgr_Ifc() = default;

int SecurityMgr_Ifc::initialize(int kind) {
    if (kind != SecurityConstants::INT_BASIC_SECURITY())
        return -10021;
    if (POBJ_SECURITYMGR.load() == nullptr) {
        SecurityMgr_Ifc *mgr = new SecurityMgr_Impl_Basic();
        SecurityMgr_Ifc *expected = nullptr;
        // Two threads can both see null and each build a manager; only one swap succeeds, the
        // loser deletes its own, and both answer 0.
        if (!POBJ_SECURITYMGR.compare_exchange_strong(expected, mgr))
            delete mgr;
    }
    return 0;
}

SecurityMgr_Ifc *SecurityMgr_Ifc::getSecurityMgr() {
    return POBJ_SECURITYMGR.load();
}

void SecurityMgr_Ifc::shutdown() {
    // Clearing the pointer in the same step that reads it means two calls cannot delete one
    // object; a later initialize may create a new manager.
    delete POBJ_SECURITYMGR.exchange(nullptr);
}

int SecurityMgr_Impl_Basic::rapiEncryptInit(void *context) {
    return Base64Init(context);
}

int SecurityMgr_Impl_Basic::rapiEncrypt(unsigned char const *in, unsigned char *out,
                                        uint32_t inLen, uint32_t *outLen) {
    return Base64Encode(in, reinterpret_cast<char *>(out), inLen, outLen);
}

int SecurityMgr_Impl_Basic::rapiDecrypt(unsigned char const *in, unsigned char *out,
                                        uint32_t inLen, uint32_t *outLen) {
    return Base64Decode(reinterpret_cast<char const *>(in), out, inLen, outLen);
}

uint32_t SecurityMgr_Impl_Basic::rapiEncryptBufSize(uint32_t length) {
    return Base64EncodeBufSize(length);
}

uint32_t SecurityMgr_Impl_Basic::rapiDecryptBufSize(uint32_t length) {
    return Base64DecodeBufSize(length);
}

int SecurityMgr_Impl_Basic::rapiEncryptFinal(void *context) {
    return Base64Final(context);
}
