// Attribute changes of the object model's managed objects: the one place the
// attribute interface hands a change to, which routes it to the level class
// of the object (logs, core files, SNMP settings, port diagnostics profiles). SNMP settings are also
// reached through their switch: an SNMP tag given with the switch object goes
// to the switch's SNMP object.
#ifndef ZELT_OBJECTS_OBJECTATTRIBUTES_H
#define ZELT_OBJECTS_OBJECTATTRIBUTES_H

class Session;
class sdd;

namespace objmodel {

// 0 or the level class's code; -3 without an object, -36 when no class of
// the object model takes attribute changes of that object.
int addAttribute(Session* session, sdd* object, unsigned long tag, void* value);

}  // namespace objmodel

#endif
