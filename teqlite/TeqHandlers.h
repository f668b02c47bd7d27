// The command handlers of the XML command interface built so far. Each reads
// its arguments from the request (below its root element), calls the exported
// function of its command, writes its payload into the answer and returns the
// export's API error code.
#ifndef TEQLITE_TEQHANDLERS_H
#define TEQLITE_TEQHANDLERS_H

#include <cstdint>
#include <memory>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include <orvane/orvapi.h>

namespace teq {

// A record, list or text the library handed out, released with orvFreeObject.
struct LibraryRelease {
    void operator()(void *block) const { orvFreeObject(block); }
};
template <class T>
using LibraryBlock = std::unique_ptr<T, LibraryRelease>;

}  // namespace teq

// Library start and fabric identities.
// InitializeOrvane with the value of every IPAddress element (empty ones
// skipped), or with no list when there is none. Writes nothing: the
// dispatcher writes the fault of a non-zero result.
int32_t TEQInitializeOrvane(xercesc::DOMElement *root);
// One "\n<FabricReference OID=... IPAddress=... />\n" per fabric, or the fault.
int32_t TEQGetFabricIdentities(std::string &out);

// Proxy switches, discovery and the library's life cycle. Each writes its own
// fault blocks.
int32_t TEQInitializeOrvaneAPI(xercesc::DOMElement *root, std::string &out);
int32_t TEQShutdownOrvaneAPI(xercesc::DOMElement *root, std::string &out);
// One call per OrvAPI_ProxyEntry element; a failing entry gets its fault
// piece and does not stop the others; the last failure's code.
int32_t TEQAppendProxyEntry(xercesc::DOMElement *root, std::string &out);
int32_t TEQRemoveProxyEntry(xercesc::DOMElement *root, std::string &out);
int32_t TEQListProxyEntries(xercesc::DOMElement *root, std::string &out);
int32_t TEQDiscoverFabrics(xercesc::DOMElement *root, std::string &out);

#endif
