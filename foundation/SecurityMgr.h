// The process-wide security manager: turns a login text into the form the
// plain login sends. Only the basic kind is built, which is Base64 encoding,
// not a cipher.
#ifndef FOUNDATION_SECURITYMGR_H
#define FOUNDATION_SECURITYMGR_H

#include <atomic>
#include <cstdint>

class SecurityMgr_Ifc {
public:
    virtual ~SecurityMgr_Ifc();
    virtual int rapiEncryptInit(void *context) = 0;
    virtual int rapiEncrypt(unsigned char const *in, unsigned char *out, uint32_t inLen,
                            uint32_t *outLen) = 0;
    virtual int rapiDecrypt(unsigned char const *in, unsigned char *out, uint32_t inLen,
                            uint32_t *outLen) = 0;
    virtual uint32_t rapiEncryptBufSize(uint32_t length) = 0;
    virtual uint32_t rapiDecryptBufSize(uint32_t length) = 0;
    virtual int rapiEncryptFinal(void *context) = 0;

    // Creates the manager of the given kind (SecurityConstants): 0. Only the
    // basic kind exists; any other kind answers -10021 and creates nothing.
    // An existing manager is kept.
    static int initialize(int kind);
    // The manager, or null before initialize and after shutdown.
    static SecurityMgr_Ifc *getSecurityMgr();
    // Deletes the manager, if any.
    static void shutdown();

private:
    static std::atomic<SecurityMgr_Ifc *> POBJ_SECURITYMGR;
};

// Basic kind: each operation is the Base64 function of the same role.
class SecurityMgr_Impl_Basic : public SecurityMgr_Ifc {
public:
    int rapiEncryptInit(void *context) override;
    int rapiEncrypt(unsigned char const *in, unsigned char *out, uint32_t inLen,
                    uint32_t *outLen) override;
    int rapiDecrypt(unsigned char const *in, unsigned char *out, uint32_t inLen,
                    uint32_t *outLen) override;
    uint32_t rapiEncryptBufSize(uint32_t length) override;
    uint32_t rapiDecryptBufSize(uint32_t length) override;
    int rapiEncryptFinal(void *context) override;
};

#endif
