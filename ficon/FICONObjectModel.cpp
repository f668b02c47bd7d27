// The FICON cache's answers to the object model, in their neutral form.
#include "ficon/FICONManager.h"

int FICONManager::buildHierarchy(Session*) { return 0; }

int FICONManager::initPortMap(Session*, std::string const&, ms_gsw_msg*) { return 0; }

int FICONManager::getMode(Session*, char*, int* idIdEnable, int* ficonCapable) {
    if (idIdEnable != nullptr) *idIdEnable = 0;
    if (ficonCapable != nullptr) *ficonCapable = 0;
    return 0;
}
