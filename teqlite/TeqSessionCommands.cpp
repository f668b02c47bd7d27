// The XML commands that start the library and list the fabrics discovery found.
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

int32_t TEQInitializeOrvane(DOMElement *root)
{
    teq::XmlTraceScope trace("TEQInitializeOrvane", teq::kCommandSource);
    std::vector<DOMElement *> const addresses = teq::elementsByName(root, "IPAddress");
    if (addresses.empty())
        return InitializeOrvane(nullptr);  // the hosts of the configuration file
    std::vector<std::string> hosts;
    for (DOMElement *address : addresses) {
        std::string host = teq::fetchAttrValue(address, "value");
        if (!host.empty())
            hosts.push_back(std::move(host));
    }
    std::vector<char *> list;
    for (std::string &host : hosts)
        list.push_back(&host[0]);
    char empty[] = "";
    list.push_back(empty);  // the end of the list
    return InitializeOrvane(list.data());
}

int32_t TEQGetFabricIdentities(std::string &out)
{
    teq::XmlTraceScope trace("TEQGetFabricIdentities", teq::kCommandSource);
    FabricIdentitiesType *identities = nullptr;
    int32_t const rc = GetFabricIdentities(&identities);
    teq::LibraryBlock<FabricIdentitiesType> owned(identities);
    if (rc != 0) {
        emitApiError(out, static_cast<uint32_t>(rc));
        return rc;
    }
    for (FabricIdentitiesType const *id = identities; id != nullptr && id->structOID.oid[0] != '\0'; ++id) {
        out += "\n<FabricReference OID=\"";
        teq::appendAttrField(out, id->structOID.oid, ORV_OID_TEXT_LEN);
        out += "\" IPAddress=\"";
        if (id->ppcProxyHosts != nullptr)
            teq::appendAttrText(out, id->ppcProxyHosts[0]);
        out += "\" />\n";
    }
    return 0;
}
