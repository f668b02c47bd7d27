// The FDMI access over the switch RPC program: procedure 128 (FDMI
// information, retried by the connection) and procedure 200 (adapter
// management, called once). Replies are copied into the typed blocks of
// ZIRE_FDMI_Ifc.h; an empty list leaves its pointer null.
#ifndef FDMI_ZIRE_FDMI_IMPL_H
#define FDMI_ZIRE_FDMI_IMPL_H

#include "fdmi/ZIRE_FDMI_Ifc.h"

class Fabric_Connection_Impl_RPC;

class ZIRE_FDMI_Impl : public ZIRE_FDMI_Ifc {
public:
    // Adapter management codes and flags of procedure 200.
    static const int HBA_VERIFY = 0x122;
    static const int HBA_LOAD = 0x123;
    static const int HBA_TRANSFER = 0x133;
    static const unsigned int FLAG_DESCRIPTION = 1;
    static const unsigned int FLAG_LAST_SHORT_BLOCK = 2;
    static const unsigned int FLAG_LOAD_OPTION = 4;
    static const int BLOCK_SIZE = 1700;
    static const int VERSION_TEXT_SIZE = 256;

    explicit ZIRE_FDMI_Impl(Fabric_Connection_Ifc* connection);
    ~ZIRE_FDMI_Impl() override;

    int getOneHba(char* hbaWwn, FdmiHbaBlock** out) override;
    int getOnePort(char* hbaWwn, char* portWwn, FdmiPortAttrs** out) override;
    int getNextNHba(char* startWwn, int count, FdmiHbaList** out) override;
    int getAllNextNHba(char* startWwn, int count, FdmiHbaBlockList** out) override;
    // Description (flags 1), the image in blocks of 1700 bytes (the last
    // shorter one with flags 2), then the load (flags 4 when the caller's
    // flags have 4). The first failure ends it; a refused load is reported
    // too (its status), so that the caller does not wait for a version
    // that will not come.
    int hbaDownload(char (*hbaWwn)[8], char* image, int size, char* description, unsigned int flags) override;

    // 0 -> 0, -10350 -> -224, -71001 -> -13, anything else -> -1000.
    virtual int transHBAErrCode(long code);
    // The adapter's firmware version (FDMI attribute 9; the last one wins)
    // into out (room for 256 characters); out stays as it was when the
    // switch refuses.
    virtual int getHbaFirmwareVersion(char* hbaWwn, char* out);

    int hbaSendFirmwareDesc(char (*hbaWwn)[8], char* description);
    int hbaSendFirmware(char (*hbaWwn)[8], char* image, int size);
    int hbaVerifyFirmware(char (*hbaWwn)[8], char* text);
    int hbaLoadFirmware(char (*hbaWwn)[8], char* description, unsigned int flags);

    // Deep copy of one decoded adapter block into typed blocks: 0 or -10024
    // (then nothing stays allocated and dest is cleared).
    int fdmiFillAttribute(FdmiHbaBlock* dest, fdmi_ghat_result const* src);

private:
    Fabric_Connection_Impl_RPC const* rpc(char const* method) const;
    int askFdmi(char const* method, fdmi_request& request, fdmi_result& result);
    int sendHba(hba_mgmt_req_t& request);
};

#endif
