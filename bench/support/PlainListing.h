// A plain writer of a listing answer, the bare reference of processCommand's
// typical listing: a straightforward std::string writer of the records'
// XML, written here without any of the library's code, for the record types
// a fabric of switches lists (fabric, switch, port module, port, enclosure,
// control processor, WWN card, blade). Each record is written once, nested
// in place of the first reference to it from the fabric down (a switch in
// its fabric, a port module in its switch, and so on), as the library's
// nested form gives; the answer's envelope is the library's, with the
// current date and the given release text.
#pragma once

#include <string>

#include <orvane/orvapi.h>

namespace orvbench {

// The whole answer to GetAllObjects for the list (null-terminated) into out.
// False when the list holds a record of a type the writer does not know.
bool plainListingAnswer(ObjTypeGeneric* const* list, std::string const& release, std::string& out);

}  // namespace orvbench
