// Helpers the object-model classes share: the pause between busy answers of
// a switch, bounded copies of switch texts into record fields, and the
// address check of caller texts.
#ifndef ZELT_OBJECTS_OBJECTMODELUTIL_H
#define ZELT_OBJECTS_OBJECTMODELUTIL_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/WWNBytes.h"

class sdd;
class SanElement;
class Session;

namespace objmodel {

// Object types the object model makes.
const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_NODE = 4;
const unsigned short TYPE_DEVICE = 5;
const unsigned short TYPE_PORT_STATS = 18;
const unsigned short TYPE_PORT_ERRORS = 19;
const unsigned short TYPE_PORT_MODULE = 23;
const unsigned short TYPE_NPORT = 26;
const unsigned short TYPE_SWITCH_GROUP = 35;
const unsigned short TYPE_ENCLOSURE = 38;
const unsigned short TYPE_SECURITY_STATS = 50;
const unsigned short TYPE_SNMP_CFG = 69;
const unsigned short TYPE_RNID = 84;
const unsigned short TYPE_SUPPORT_LOG = 112;
const unsigned short TYPE_ERROR_LOG = 113;

// The 8 WWN bytes at 'bytes'.
__wwn toWWN(void const* bytes);

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_INVALID_SWITCH = -6;
const int ERR_INVALID_OBJ = -13;
const int ERR_INVALID_LOGIN = -14;
const int ERR_BAD_OBJECT = -17;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_IP = -31;
const int ERR_NOT_SUPPORTED = -36;
const int ERR_ACCESS_ERROR = -56;
const int ERR_FABRIC_LOGICAL_BUSY = -86;
const int ERR_FABRIC_CHANGE_UNSTABLE = -209;

// Tries of a switch read that answers busy, and the pause after each busy
// answer (a setting, 1000 ms by default; tests shorten it).
const int BUSY_TRIES = 5;
void busyPause();
void setBusyPauseMs(uint32_t ms);
uint32_t busyPauseMs();

// Most port modules a switch answer may report; a larger count is refused
// with ERR_ACCESS_ERROR before anything is sized or made by it.
const uint32_t MAX_PORT_MODULES = 256;

// Runs a record build, turning exhausted memory into its code (-2) with no
// record left behind.
template <class Body>
int guardedBuild(ObjTypeGeneric** out, Body body) {
    try {
        return body();
    } catch (std::bad_alloc const&) {
        if (out != nullptr && *out != nullptr) orvFreeObject(*out);
        if (out != nullptr) *out = nullptr;
        return ERR_NO_MEMORY;
    }
}

// Copies a switch text of a fixed field (read up to its NUL, never past the
// field) into a record field, cut to leave room for the NUL.
void copyText(char* to, size_t toSize, char const* from, size_t fromSize);
// The same into a String_t, with its length.
void copyText(String_t& to, char const* from, size_t fromSize);
void copyText(String_t& to, std::string const& from);

// A text attribute of the object (empty when it or the object is missing),
// and the first member of one of its sets (empty when none).
std::string textAttr(sdd* object, char const* key);
std::string firstSetMember(sdd const* object, char const* set);
// Fills an identifier with up to 47 characters of the text (the rest zero)
// and the session id.
void fillOid(OID_t& to, std::string const& text, uint32_t sessionId);
// True when the 8 bytes of a WWN are all zero (no WWN).
bool isZeroWWN(unsigned char const* wwn);
// The object named first in the object's "setParent", looked up through the
// element's session; null when there is none.
sdd* parentOf(SanElement& self, sdd* object);
// Takes a physical switch group (stored under the text) out of the
// "setPhysSwitchGroup" sets of the objects its "setParent" names and out of
// the session, which destroys it.
void forgetSwitchGroup(Session* session, sdd* group, std::string text);

// True for "none" and for a dotted IPv4 text shorter than 16 characters:
// exactly four numbers 0 to 255 of decimal digits, split by single dots, none
// written with a leading zero ("00" is 0; "01" is refused).
bool isGoodIpStr(char const* text);

}  // namespace objmodel

#endif
