// The work of the XML command CreateFabricObject: the definition record read
// from the request, the object created, its reference answered.
#ifndef TEQLITE_TEQCREATECOMMAND_H
#define TEQLITE_TEQCREATECOMMAND_H

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

namespace teq {

// The export's result, or -3 for a request the handler refuses itself (the
// export is then not called); writes only the new object's reference.
int32_t createFabricObject(xercesc::DOMElement *root, std::string &out);

}  // namespace teq

#endif
