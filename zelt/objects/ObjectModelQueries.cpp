#include "zelt/objects/ObjectModelQueries.h"

#include <atomic>

namespace {
const int ERR_NOT_SUPPORTED = -36;
ObjectModelQueries g_none;
std::atomic<ObjectModelQueries*> g_queries{nullptr};
}  // namespace

ObjectModelQueries::~ObjectModelQueries() = default;

int ObjectModelQueries::objectsByType(Session*, uint16_t, std::vector<ObjTypeGeneric*>&) { return 0; }
int ObjectModelQueries::nodeNPorts(Session*, OID_t const&, std::vector<std::string>&) { return ERR_NOT_SUPPORTED; }
int ObjectModelQueries::fabricSwitches(Session*, std::vector<std::string>&) { return ERR_NOT_SUPPORTED; }
int ObjectModelQueries::switchDomain(Session*, std::string const&, int*) { return ERR_NOT_SUPPORTED; }
int ObjectModelQueries::portNPorts(Session*, std::string const&, std::vector<std::string>&) { return ERR_NOT_SUPPORTED; }

ObjectModelQueries& ObjectModelQueries::get() {
    ObjectModelQueries* q = g_queries.load();
    return q != nullptr ? *q : g_none;
}

void ObjectModelQueries::install(ObjectModelQueries* queries) { g_queries.store(queries); }
