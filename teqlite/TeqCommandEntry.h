// The single entry of the XML command interface: one request document in,
// one response document out. The request is traced (secrets masked), parsed
// (validated only when it carries "<!DOCTYPE", from its "<?xml" on, never
// reading an external DTD or entity, with bounds on what entities and default
// attribute values may add, on its size, its nesting and its parse time; a
// document type declaration with an internal subset is refused unread), its
// MsgType selects the command, and the answer is the envelope (TEQResponse,
// Date, EchoMsgType) around the command's payload and fault block.
//
// The exported entries, processCommand(char*, char**), initializeCommand and
// the two processCommand overloads on standard strings, are declared in
// <orvane/orvapi.h>.
#ifndef TEQLITE_TEQCOMMANDENTRY_H
#define TEQLITE_TEQCOMMANDENTRY_H

#include <cstddef>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/AtomicSetting.h"

// "<?xml version='1.0' encoding='utf-8'?>\n<TEQResponse>\n<Date>time</Date>\n
// <EchoMsgType>echo</EchoMsgType>\n".
void emitResponseHeader(std::string &out, char const *echo);
// "</TEQResponse>\n".
void emitResponseFooter(std::string &out);
// The APIVersion and TEQVersion elements and the AttributeEncoding line that
// open the three object listings.
void emitListingPreamble(std::string &out, bool encoded);
// The local time in the layout of ctime without its line feed
// ("Wed Jun 30 21:49:08 1993"); empty when it cannot be had.
std::string currentTimeText();

namespace teq {

// Entity expansions a request may make before its parse ends with a document
// error: requests have no use for entities, and the bound keeps a request
// that multiplies them (a "billion laughs") from growing without end.
constexpr unsigned ENTITY_EXPANSION_LIMIT = 100;
// How much longer than the request its parsed text (element texts and
// attribute values, entities and default values expanded) may grow, in
// characters, before the parse ends with a document error.
constexpr std::size_t CONTENT_GROWTH = 1024 * 1024;

// Bounds of one request (set by programs and tests). A request beyond one of
// them is answered with the document error (-91) and a text naming the bound.
struct RequestLimits {
    // Largest request in bytes (2 MiB): a larger one is refused before any
    // of it is traced or parsed.
    static AtomicSetting<std::size_t> maxRequestBytes;
    // Deepest nesting of elements, the root counted (256).
    static AtomicSetting<unsigned> maxDepth;
    // Longest one request's parse may take, in milliseconds (10000).
    static AtomicSetting<unsigned> parseBudgetMillis;
};

}  // namespace teq

#endif
