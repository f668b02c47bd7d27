// Data access to a fabric's FDMI database (the host bus adapters the
// switches' management server learned of) and to the switch's adapter
// firmware transfer. Built on the caller's stack around one switch
// connection that it never owns; every operation makes its own request.
#ifndef FDMI_ZIRE_FDMI_IFC_H
#define FDMI_ZIRE_FDMI_IFC_H

#include <cstdint>

#include "remapi.h"

class Fabric_Connection_Ifc;

// The typed blocks the operations hand out (natural 64-bit layout of the
// switch-call layer's kinds; freeMemoryObject releases each with all it
// points to).
struct FdmiAttrEntry {          // kind-31 records, kind-33 list entries
    uint16_t type;
    uint16_t length;            // as the switch reported it; not used for copying
    uint32_t valueLength;       // the bytes received
    char* value;
};
struct FdmiHbaBlock {           // kind 30: one adapter
    uint32_t portCount;
    pwwn_t* ports;              // kind 1
    uint32_t attrCount;
    FdmiAttrEntry* attrs;       // kind 31; all values in one kind-1 block
};
struct FdmiPortAttrs {          // kind 33: one port's attributes
    uint32_t count;
    FdmiAttrEntry* entries;     // kind 1; each non-empty value in a kind-1 block
};
struct FdmiHbaList {            // kind 23: adapters after a start WWN
    uint32_t count;
    _fdmi_attr_minimum* entries;  // kind 22: {HBA WWN, node WWN}
};
struct FdmiHbaBlockList {       // kind 32: adapters with all their attributes
    uint32_t count;
    FdmiHbaBlock* blocks;       // kind 1
};

class ZIRE_FDMI_Ifc {
public:
    explicit ZIRE_FDMI_Ifc(Fabric_Connection_Ifc* connection) : m_connection(connection) {}
    virtual ~ZIRE_FDMI_Ifc();

    Fabric_Connection_Ifc* getConnection() const { return m_connection; }
    void setConnection(Fabric_Connection_Ifc* connection) { m_connection = connection; }

    // Results: 0, the switch's status, or -10021 (bad argument), -10023 (no
    // RPC connection), -10024 (no memory), -10200 (the remote call failed).
    // Blocks handed out are typed blocks released with freeMemoryObject.
    virtual int getOneHba(char* hbaWwn, FdmiHbaBlock** out) = 0;
    virtual int getOnePort(char* hbaWwn, char* portWwn, FdmiPortAttrs** out) = 0;
    virtual int getNextNHba(char* startWwn, int count, FdmiHbaList** out) = 0;
    virtual int getAllNextNHba(char* startWwn, int count, FdmiHbaBlockList** out) = 0;
    virtual int hbaDownload(char (*hbaWwn)[8], char* image, int size, char* description, unsigned int flags) = 0;

private:
    Fabric_Connection_Ifc* m_connection;
};

#endif
