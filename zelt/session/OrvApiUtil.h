// Object identifier text helpers used across the library.
#ifndef ZELT_ORVAPIUTIL_H
#define ZELT_ORVAPIUTIL_H

#include <list>
#include <string>

#include <orvane/orvapi.h>

// True when the text (up to its terminator, at most 47 characters) holds
// only hexadecimal digits and at least 20 of them.
bool checkOIDFormat(OID_t const* oid);
// The object type in the identifier text's first four characters; -1 when
// they are not four hexadecimal digits.
int oidTypeOf(char const* text);
// Name of a type callers may create; "Invalid Type" for any other.
std::string objTypeToString(int type);
class sdd;
struct _CONX_DESCRIPTOR;

// The connection handle of the session an object's version element works
// for: 0 (the handle may be null), -3 without an element, -222 without a
// session.
int GetCnxHdl(sdd* object, void** handle);

// Deletes every identifier of the list (each made with new) and empties it.
void OIDListCleanUp(std::list<OID_t*>& list);

#endif
