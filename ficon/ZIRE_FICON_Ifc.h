// The FICON access: reads a fabric's FICON data from its switches (node
// identification RNID, link-incident-record registrations LIRR, link-incident
// records RLIR, the switches' own identification, swapped ports) and reads or
// sets a switch's FICON mode. Each read copies the switch's answer into
// blocks of the switch-call layer's typed allocator that the caller then owns
// and releases with freeMemoryObject:
//   - a list head {count, array of switch lists} (kinds 25 RNID, 29 LIRR,
//     27 RLIR, 34 switch RNID), whose array (kinds 24, 28, 26, 35) exists only
//     for a count above 0;
//   - each switch list {WWN, number of entries, first entry}; all entries of
//     all switches lie in one raw block, which the first switch list refers
//     to whenever it exists (even when that switch has no entries), so that
//     releasing the head releases everything;
//   - the swapped ports: one raw block of records and their number.
// Results: 0; the switch's non-zero status unchanged; -10023 no connection or
// not an RPC connection; -10200 the remote call failed; -10024 no memory (then
// nothing is handed out and nothing stays allocated).
#ifndef FICON_ZIRE_FICON_IFC_H
#define FICON_ZIRE_FICON_IFC_H

#include <cstdint>

#include "remapi.h"

class Fabric_Connection_Ifc;

// The list head of a switch-RNID read: the number of switch lists and their array.
struct switch_rnid_list_t {
    u_int switch_rnid_list_t_len;
    api_switch_rnid_t* switch_rnid_list_t_val;
};

class ZIRE_FICON_Ifc {
public:
    explicit ZIRE_FICON_Ifc(Fabric_Connection_Ifc* connection) : m_connection(connection) {}
    virtual ~ZIRE_FICON_Ifc() = default;

    Fabric_Connection_Ifc* getConnection() const { return m_connection; }
    void setConnection(Fabric_Connection_Ifc* connection) { m_connection = connection; }

    virtual int getRnid(ficon_cmd_scope scope, int port, char* wwn, rnid_list_t** out) = 0;
    // The scope is always sent as 0.
    virtual int getLirr(ficon_cmd_scope scope, int port, char* wwn, lirr_list_t** out) = 0;
    virtual int getRlir(ficon_cmd_scope scope, int port, char* wwn, rlir_list_t** out) = 0;
    // The switch's mode word and its FICON capability; untouched on failure.
    virtual int getMode(char* wwn, int* mode, int* capable) = 0;
    virtual int setMode(char* wwn, int mode) = 0;
    // *count = the number of records; when above 0, *out = a new block of them.
    virtual int getSwappedPort(char* wwn, swapped_port_t** out, int* count) = 0;
    virtual int getSwitchRnid(ficon_cmd_scope scope, int port, char* wwn, switch_rnid_list_t** out) = 0;

protected:
    Fabric_Connection_Ifc* m_connection;  // not owned
};

#endif
