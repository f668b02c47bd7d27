// The attribute interface: AddAttributes applies one tag and value to every
// object of an identifier list. The frame (AttributeWrites.cpp) finds each
// entry's session and object under the session's lock and hands the write
// to the handler of its tag: ports and port modules (PortAttributes.cpp),
// switches, nodes, the fabric, chassis and enclosure (SwitchAttributes.cpp),
// or to the object's own class for objects that take their own writes.
//
// The tag handlers run with the session's lock released (the pass holds a
// reference on the session, which keeps it and its connection handle
// alive): their switch calls may take long or reconnect, and event
// management is called with no lock of the caller's held. What they read
// or record in the object they reach through withObject, which locks the
// session again and finds the object anew.
#ifndef ZELT_ACCESS_ATTRIBUTEWRITES_H
#define ZELT_ACCESS_ATTRIBUTEWRITES_H

#include <cstdint>
#include <functional>
#include <string>

#include <orvane/orvapi.h>

class Session;
class sdd;
struct _CONX_DESCRIPTOR;

// 0 when the object's owner (its switch, the fabric's enclosures or its
// ports) was built, which enters the object into the session; -21 otherwise.
int findObjectThroughOwner(Session* session, OID_t const& oid);
// True when the switch holding the port (port, its module, the module's
// switch) reports a firmware text containing "v3.1".
bool is31FirmwarePort(Session* session, OID_t oid);

namespace attrwrite {

// Bounds of the retry settings a caller may give a session's connection:
// more tries or a longer wait is refused (-3), so that no caller's number
// holds a connection's lock for days. Settings (10 tries, 300 s).
void setMaxRetryCount(unsigned int count);
unsigned int maxRetryCount();
void setMaxRetryWaitSeconds(unsigned int seconds);
unsigned int maxRetryWaitSeconds();

// What the frame prepares for a tag's handler.
struct Pass {
    Session* session = nullptr;  // referenced by the frame for the whole pass
    sdd* object = nullptr;       // only while the frame holds the session lock; null in the tag handlers
    unsigned short type = 0;          // the object's "ObjType"
    _CONX_DESCRIPTOR* handle = nullptr;
    OID_t entry{};                    // the current list entry (text NUL-terminated)
    std::string text;                 // its text
    unsigned char wwn[8] = {};        // from the entry's text, zeroed when it holds none
    bool hasWWN = false;
    uint32_t index = 0;               // the eight digits after the WWN, 0 when absent
    bool hasIndex = false;
    unsigned long tag = 0;
    void* value = nullptr;
    char const* address = nullptr;    // the checked address text of the six address tags
};

// Runs 'use' on the pass's object, found again by its identifier with the
// session locked for the time of the call: false (nothing run) when the
// object has gone meanwhile.
bool withObject(Pass const& pass, std::function<void(sdd&)> const& use);

// How a handler ends its pass: its code becomes the entry's status (the
// list goes on), it stops the call with its code, or it leaves the status
// as it was.
enum class End { Status, Stop, Keep };
struct Outcome {
    End end;
    int code;
};
inline Outcome status(int code) { return {End::Status, code}; }
inline Outcome stop(int code) { return {End::Stop, code}; }
inline Outcome keep() { return {End::Keep, 0}; }

// The WWN in the sixteen hexadecimal digits after an identifier text's four
// type digits: false (and nothing written) when the text has fewer.
bool wwnOfText(std::string const& text, unsigned char wwn[8]);

// The number an attribute's value argument carries itself.
inline uint32_t number(void* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }
// Handlers that send the identifier's WWN refuse an identifier without one
// (-3 for that entry, nothing sent): true when it has none.
inline bool noWWN(Pass const& pass, Outcome& out) {
    if (pass.hasWWN) return false;
    out = status(-3);
    return true;
}

// The handlers of the ports and port modules, of the switches and what
// belongs to them, and of the security objects: false when the tag is not
// theirs.
bool portAttribute(Pass& pass, Outcome& out);
bool switchAttribute(Pass& pass, Outcome& out);
// The zoning objects' writes (ZoningAttributes.cpp): the zoning transaction,
// the zoning capabilities settings, zone set activation, the clearing of the
// defined zone database and the zone member attributes. They hold the
// session's zoning-state lock for their whole run, and its session lock
// inside it (given up while their switch calls wait).
bool zoningAttribute(Pass& pass, Outcome& out);
// The security transaction, policy set activation, administrator password,
// security counter and security version writes (SecurityAttributes.cpp).
bool securityAttribute(Pass& pass, Outcome& out);

// The six address tags, whose value the frame checks before any entry.
bool isAddressTag(unsigned long tag);

}  // namespace attrwrite

#endif
