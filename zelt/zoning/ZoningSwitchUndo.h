// Zoning transactions at a level whose switches keep none (firmware 2.2):
// the switch carries each edit out at once and can roll nothing back. So
// that an abandon does what it says, the session notes, for every object its
// transaction touches, what the switch held of it before the first edit (from
// the transaction's cached defined database), and the abandon puts those
// objects back on the switch. An edit that fails is checked against the
// switch: one that changed it all the same (its reply lost, late or garbled
// after the switch carried it out) ends the transaction as a lost one ends,
// the switch put back first.
#ifndef ZELT_ZONING_ZONINGSWITCHUNDO_H
#define ZELT_ZONING_ZONINGSWITCHUNDO_H

#include <string>
#include <vector>

#include "zoning/ZIRE_main.h"

class Session;

namespace zoningundo {

// Whether a transaction at the level exists in the session alone.
bool sessionOnly(EnumProxyVersion level);

// One edit of the session's open transaction at such a level.
class Edit {
public:
    // Notes, before the edit is sent, what the switch holds of the objects
    // of these names (as the session's cached defined database holds them),
    // unless the transaction noted them before. Nothing at other levels.
    Edit(Session* session, EnumProxyVersion level, void* handle, std::vector<std::string> names);
    // The same for every object of the defined database (its clearing).
    static Edit wholeDatabase(Session* session, EnumProxyVersion level, void* handle);

    // The edit's answer, given the code it got (rc): rc itself, unless it is
    // a failure after which the switch no longer holds what the session
    // holds of those objects; then the switch is put back as the
    // transaction found it, the session's transaction ends as a lost one,
    // and the answer is -226 (-56 when the switch could not be put back).
    int settle(int rc, char const* during);

private:
    Session* session_;
    EnumProxyVersion level_;
    void* handle_;
    std::vector<std::string> names_;
    bool active_ = false;
};

// Puts every object the open transaction touched back as the switch held
// it before: 0, or the API code of the first failure (the switch could not
// be read, or refused). Nothing at other levels.
int restore(Session* session, EnumProxyVersion level, void* handle);

// The session is being closed by its caller (no lock of it held): a
// transaction it leaves open at such a level is undone as an abandon undoes
// it, so that the switch holds again what the transaction found (as a switch
// that keeps transactions drops one whose login ends). 0, or the code of the
// failure, the edits then staying on the switch. Nothing at other levels.
int restoreOnClose(Session* session);

}  // namespace zoningundo

#endif
