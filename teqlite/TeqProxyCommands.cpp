// The XML commands of the proxy family: start and stop the library, keep the
// list of proxy switches and discover the fabrics behind them. Every handler
// writes its own fault blocks; a proxy entry's password is never written.
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "foundation/StringUtil.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

namespace {

// Turns requests into calls of the library's proxy functions and appends the answers to out as XML
// text. The two handlers that change entries share one loop, which calls the library once per
// element and reports just the failures. The two that read take a block from the library, hand it
// to a guard and write it out while the guard is alive. Start and shutdown write the library's
// code as a block even when it is 0.
void emitFault(std::string &out, int32_t rc)
{
    // The cast keeps the bits, so a code of -3 is passed on as 0xfffffffd.
    emitApiError(out, static_cast<uint32_t>(rc));
}

// "<OrvAPI_ProxyEntry pcHostName=\"h\" pcUser=\"u\" pcPassword=\"\" />\n"
void emitProxyEntryLine(std::string &out, OrvAPI_ProxyEntry const &entry)
{
    out += "<OrvAPI_ProxyEntry";
    teq::appendAttribute(out, "pcHostName", entry.pcHostName);
    teq::appendAttribute(out, "pcUser", entry.pcUser);
    teq::appendAttribute(out, "pcPassword", "");
    out += " />\n";
}

void emitProxyEntryLines(std::string &out, OrvAPI_ProxyEntryList const &list)
{
    // A null array writes nothing, whatever the count says; a count of zero or less ends the loop
    // below at once.
    if (list.pEntries == nullptr)
        return;
    for (int32_t i = 0; i < list.iNumEntries; ++i)
        emitProxyEntryLine(out, list.pEntries[i]);
}

// "<OrvAPI_ProxyEntry pcHost=\"h\" >" fault "</OrvAPI_ProxyEntry>"
void emitProxyEntryFault(std::string &out, std::string const &host, int32_t rc)
{
    // The failure piece names the host in pcHost, whereas the listing and the request use
    // pcHostName. Unlike the listing line, it ends without a line break.
    out += "<OrvAPI_ProxyEntry";
    teq::appendAttribute(out, "pcHost", host.c_str());
    out += " >";
    emitFault(out, rc);
    out += "</OrvAPI_ProxyEntry>";
}

// Calls change once per OrvAPI_ProxyEntry element of the request.
int32_t changeProxyEntries(DOMElement *root, std::string &out, int (*change)(OrvAPI_ProxyEntry *))
{
    int32_t last = 0;
    for (DOMElement *element : teq::elementsByName(root, "OrvAPI_ProxyEntry")) {
        std::string host = teq::fetchAttrValue(element, "pcHostName");
        std::string user = teq::fetchAttrValue(element, "pcUser");
        std::string password = teq::fetchAttrValue(element, "pcPassword");
        // The entry only borrows the three strings, so they must stay alive and unchanged in size
        // until the call returns. An empty string still gives a valid pointer, to its terminating
        // zero.
        OrvAPI_ProxyEntry entry{&host[0], &user[0], &password[0]};
        int32_t const rc = change(&entry);
        if (rc != 0) {
            emitProxyEntryFault(out, host, rc);
            // One failure does not stop the rest. With codes 0, 7, 0 the third entry is still
            // processed, one piece is written and 7 is returned; of several failures the last
            // one's code wins. When all succeed, out gets nothing.
            last = rc;
        }
    }
    return last;
}

}  // namespace

int32_t TEQInitializeOrvaneAPI(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQInitializeOrvaneAPI", teq::kCommandSource);
    std::vector<std::string> texts;
    std::vector<DOMElement *> const elements = teq::elementsByName(root, "OrvAP_ConfigEntry");
    texts.reserve(2 * elements.size());
    for (DOMElement *element : elements) {
        texts.push_back(teq::fetchAttrValue(element, "pcName"));
        texts.push_back(teq::fetchAttrValue(element, "pcValue"));
    }
    std::vector<OrvAPI_ConfigEntry> config;
    // Pointers are taken only after the last push_back, since growing texts could move the
    // characters of short strings. Two elements give four texts, so i takes 0 and 2. Writing i + 1
    // < size, not i < size - 1, keeps an empty vector from wrapping around.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        config.push_back(OrvAPI_ConfigEntry{&texts[i][0], &texts[i + 1][0]});
    // With no elements in the request this is the only entry, so the library still gets a list
    // that ends.
    config.push_back(OrvAPI_ConfigEntry{nullptr, nullptr});  // the end of the list
    int32_t const rc = OrvAPI_InitializeOrvaneAPI(config.data());
    emitFault(out, rc);
    return rc;
}

int32_t TEQShutdownOrvaneAPI(DOMElement *, std::string &out)
{
    teq::XmlTraceScope trace("TEQShutdownOrvaneAPI", teq::kCommandSource);
    int32_t const rc = OrvAPI_ShutdownOrvaneAPI();
    emitFault(out, rc);
    return rc;
}

int32_t TEQAppendProxyEntry(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQAppendProxyEntry", teq::kCommandSource);
    return changeProxyEntries(root, out, OrvAPI_AppendProxyEntry);
}

int32_t TEQRemoveProxyEntry(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQRemoveProxyEntry", teq::kCommandSource);
    return changeProxyEntries(root, out, OrvAPI_RemoveProxyEntry);
}

int32_t TEQListProxyEntries(DOMElement *, std::string &out)
{
    teq::XmlTraceScope trace("TEQListProxyEntries", teq::kCommandSource);
    OrvAPI_ProxyEntryList *list = nullptr;
    int32_t const rc = OrvAPI_ListProxyEntries(&list);
    // The guard takes the pointer before rc is looked at, so it covers the failure path too. The
    // list may be read only while owned is in scope.
    teq::LibraryBlock<OrvAPI_ProxyEntryList> owned(list);
    if (rc != 0)
        emitFault(out, rc);
    else if (list != nullptr)
        emitProxyEntryLines(out, *list);
    return rc;
}

int32_t TEQDiscoverFabrics(DOMElement *, std::string &out)
{
    teq::XmlTraceScope trace("TEQDiscoverFabrics", teq::kCommandSource);
    OrvAPI_FabricDiscoveryInfo *info = nullptr;
    int32_t const rc = OrvAPI_DiscoverFabrics(&info);
    teq::LibraryBlock<OrvAPI_FabricDiscoveryInfo> owned(info);
    // A failed discovery writes its fault block alone, with none of the container elements below.
    if (rc != 0) {
        emitFault(out, rc);
        return rc;
    }
    out += "<structFabIdentities>\n";
    OrvAPI_FabricIdentityList const *fabrics = info == nullptr ? nullptr : &info->structFabIdentities;
    // The null tests come before the count because both depend on the pointers. A success without
    // info therefore gives an empty structFabIdentities element.
    for (int32_t i = 0; fabrics != nullptr && fabrics->pIdentities != nullptr && i < fabrics->iNumIdentities; ++i) {
        OrvAPI_FabricIdentity const &fabric = fabrics->pIdentities[i];
        OrvAPI_FabricSignature const &signature = fabric.structFabSig;
        out += "<OrvAPI_FabricIdentity>\n<structFabSig structFabricOID=\"";
        teq::appendAttrField(out, signature.structFabricOID.oid, ORV_OID_TEXT_LEN);
        out += "\" >\n";
        OrvAPI_OIDList const &switches = signature.structSwitchOIDs;
        for (int32_t s = 0; switches.pOIDs != nullptr && s < switches.iNumOIDs; ++s) {
            out += "<structSwitchOIDs>";
            teq::appendElementText(out, switches.pOIDs[s].oid,
                                   StringUtil::boundedLength(switches.pOIDs[s].oid, ORV_OID_TEXT_LEN));
            out += "</structSwitchOIDs>\n";
        }
        out += "</structFabSig>\n";
        emitProxyEntryLines(out, fabric.structProxyEntries);
        out += "</OrvAPI_FabricIdentity>\n";
    }
    // The unreachable and unstable elements are written even when they have no entries, so a
    // successful answer has the same three parts each time.
    out += "</structFabIdentities>\n<structUnreachableEntries>\n";
    if (info != nullptr)
        emitProxyEntryLines(out, info->structUnreachableEntries);
    out += "</structUnreachableEntries>\n<structUnstableEntries>\n";
    if (info != nullptr)
        emitProxyEntryLines(out, info->structUnstableEntries);
    out += "</structUnstableEntries>\n";
    return 0;
}
