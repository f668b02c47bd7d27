/*
 * Finds the child identifiers of a record through a table that maps its type to a reader function.
 * linksOf starts from empty links and lets the reader fill in the fields its type has. Single
 * identifiers such as the enclosure or owner are not copied but pointed to inside the record,
 * which must therefore outlive the links. One mutex guards the table for lookups and changes
 * alike.
 */
#include "zelt/session/ObjectWalkLinks.h"

#include <map>
#include <mutex>

namespace objwalk {

namespace {

bool readFabric(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    links.switches = reinterpret_cast<ObjTypeFabric const*>(record)->Switch;
    return true;
}

bool readSwitch(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    auto const* sw = reinterpret_cast<ObjTypeSwitch const*>(record);
    links.enclosure = &sw->EnclosureObject;
    links.portModules = sw->PortModule;
    return true;
}

bool readNPort(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    auto const* nport = reinterpret_cast<ObjTypeNPort const*>(record);
    links.owner = &nport->Owner;
    links.hba = &nport->HBA;
    return true;
}

bool readPortModule(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    links.ports = reinterpret_cast<ObjTypePortModule const*>(record)->Port;
    return true;
}

bool readPort(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    auto const* port = reinterpret_cast<ObjTypePort const*>(record);
    links.portType = port->PortType;
    links.attachedPorts = port->AttchPort;
    return true;
}

bool readNode(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    links.device = &reinterpret_cast<ObjTypeNode const*>(record)->Device;
    return true;
}

std::map<uint16_t, LinkReader> builtIn() {
    return {{ORV_OBJTYPE_FABRIC, readFabric},           {ORV_OBJTYPE_SWITCH, readSwitch},
            {ORV_OBJTYPE_NPORT, readNPort},             {ORV_OBJTYPE_PORT_MODULE, readPortModule},
            {ORV_OBJTYPE_PORT, readPort},               {ORV_OBJTYPE_NODE, readNode}};
}

std::mutex g_lock;
// Built on first use, so a registration made while another source file's statics are being set up
// already finds the built-in readers. Callers hold g_lock.
std::map<uint16_t, LinkReader>& readers() {
    static std::map<uint16_t, LinkReader> table = builtIn();
    return table;
}

}  // namespace

void setLinkReader(uint16_t type, LinkReader reader) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (reader == nullptr)
        readers().erase(type);
    else
        readers()[type] = reader;
}

void resetLinkReaders() {
    std::lock_guard<std::mutex> hold(g_lock);
    readers() = builtIn();
}

ObjectWalkLinks linksOf(ObjTypeGeneric const* record) {
    ObjectWalkLinks links;
    if (record == nullptr || record->objType == ORV_OBJTYPE_ERROR) return links;
    LinkReader reader = nullptr;
    {
        // The lock covers the lookup alone. The reader runs after its release, so it may call
        // setLinkReader itself without deadlock, and a reader just replaced may still be finishing
        // a call.
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = readers().find(record->objType);
        if (it != readers().end()) reader = it->second;
    }
    // A reader that fails may have set some fields already; starting afresh drops them.
    if (reader != nullptr && !reader(record, links)) links = ObjectWalkLinks();
    return links;
}

}  // namespace objwalk
