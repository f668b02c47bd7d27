// The one implementation of the FICON access, over the switch RPC program
// (procedures 170 to 175). Built on the caller's stack around a connection the
// caller holds and gives back; it keeps nothing between calls.
#ifndef FICON_ZIRE_FICON_IMPL_H
#define FICON_ZIRE_FICON_IMPL_H

#include "ficon/ZIRE_FICON_Ifc.h"

class ZIRE_FICON_Impl : public ZIRE_FICON_Ifc {
public:
    explicit ZIRE_FICON_Impl(Fabric_Connection_Ifc* connection);
    ~ZIRE_FICON_Impl() override;

    int getRnid(ficon_cmd_scope scope, int port, char* wwn, rnid_list_t** out) override;
    int getLirr(ficon_cmd_scope scope, int port, char* wwn, lirr_list_t** out) override;
    int getRlir(ficon_cmd_scope scope, int port, char* wwn, rlir_list_t** out) override;
    int getMode(char* wwn, int* mode, int* capable) override;
    int setMode(char* wwn, int mode) override;
    int getSwappedPort(char* wwn, swapped_port_t** out, int* count) override;
    int getSwitchRnid(ficon_cmd_scope scope, int port, char* wwn, switch_rnid_list_t** out) override;
};

#endif
