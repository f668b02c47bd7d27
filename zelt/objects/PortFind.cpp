// Listing the ports of a switch by their index on it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/sdd.h"
#include "zelt/objects/PortElements.h"
#include "zelt/session/SessionMgr.h"

namespace {
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NOT_FOUND = -21;
}  // namespace

int Port::find(OID_t& oid, int index, std::list<OID_t*>& out) {
    // The return at the end judges success by whether the list is empty, so entries from an
    // earlier call would hide a search that matched nothing.
    if (!out.empty()) return ERR_INVALID_PARAMETER;
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    sdd* switchObject = mgr->FindObject(&oid);
    if (switchObject == nullptr || switchObject->getVerObj() == nullptr) return ERR_NOT_FOUND;
    unsigned long const id = oid.sessionId;
    // The switch record names its modules in "setPortModule", the discovery
    // hierarchy in "setPortModules"; a module in both is walked once.
    std::vector<std::string> modules, more;
    switchObject->setGetAll("setPortModule", modules);
    switchObject->setGetAll("setPortModules", more);
    // Names {A, B} and {B, C} give A, B, C: each added name joins the list that later ones are
    // checked against.
    for (std::string const& m : more)
        if (std::find(modules.begin(), modules.end(), m) == modules.end()) modules.push_back(m);
    std::vector<std::string> listed;
    for (std::string& moduleText : modules) {
        sdd* module = mgr->FindObject(id, moduleText);
        if (module == nullptr) continue;
        std::vector<std::string> ports;
        module->setGetAll("setPort", ports);
        for (std::string& portText : ports) {
            sdd* port = mgr->FindObject(id, portText);
            if (port == nullptr) continue;
            // For -1 the level object is not consulted, so ports without one are listed too. For
            // another index, the cast gives null for a missing or non-Port level object and the
            // port is skipped.
            if (index != -1) {
                auto* level = dynamic_cast<Port*>(port->getVerObj());
                if (level == nullptr || level->GetPortIndex() != index) continue;
            }
            // Two modules can name the same port; its text decides.
            if (std::find(listed.begin(), listed.end(), portText) != listed.end()) continue;
            listed.push_back(portText);
            auto* entry = new OID_t();
            std::memset(entry, 0, sizeof *entry);
            // Copying one byte less than the field keeps the zeroed last byte as terminator;
            // longer text is cut.
            std::strncpy(entry->oid, portText.c_str(), sizeof entry->oid - 1);
            entry->sessionId = oid.sessionId;
            out.push_back(entry);
        }
    }
    return out.empty() ? ERR_NOT_FOUND : 0;
}
