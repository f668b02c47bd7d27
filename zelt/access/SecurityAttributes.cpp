// The security writes of the attribute interface: the security transaction
// (start, end, commit) and the activation of the defined policy set, the two
// administrator passwords (all through the security manager), the reset of
// a switch's security counters and the reset of the fabric's security
// database version (switch calls of their own).
//
// They run as the other tag handlers do, with the session's lock released:
// the security manager works on the session's transaction flags and its
// connection handle only, and the activation's wait for a settled fabric
// holds up no other call on the session.
#include <cstdint>

#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SecurityCalls.h"
#include "zelt/access/AttributeWrites.h"
#include "zelt/objects/SecureManager.h"

namespace attrwrite {

namespace {

const int ERR_INVALID_PARAMETER = -3;
const int ERR_BAD_OBJECT = -17;
const int ERR_INVALID_ARG = -33;

const unsigned short TYPE_SECURITY_CAPABILITIES = 32;
const unsigned short TYPE_DEFINED_POLICY_SET = 48;
const unsigned short TYPE_SECURITY_STATS = 50;

int translated(int rc) { return rc == 0 ? 0 : errTranslation(rc); }

// The five tags the security manager carries out: a success lets the list
// go on, a failure ends the call with its code.
Outcome managerWrite(Pass& pass, unsigned short required) {
    if (pass.type != required) return stop(ERR_BAD_OBJECT);
    int rc = SecureManager::instance()->addAttribute(pass.session, pass.tag, pass.value);
    return rc == 0 ? status(0) : stop(rc);
}

// The counters of the switch the statistics object belongs to (its
// identifier carries the switch's WWN) are reset; a refusal is the entry's
// status and the list goes on.
Outcome statisticsReset(Pass& pass) {
    if (pass.type != TYPE_SECURITY_STATS) return stop(ERR_BAD_OBJECT);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    return status(translated(secGetCounter(pass.handle, 1, pass.wwn, nullptr)));
}

Outcome versionReset(Pass& pass) {
    if (pass.type != TYPE_SECURITY_CAPABILITIES) return stop(ERR_BAD_OBJECT);
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    short const v = *static_cast<short const*>(pass.value);
    if (v == 0) return stop(0);
    if (v != 1) return stop(ERR_INVALID_ARG);
    return status(translated(secVersionReset(pass.handle)));
}

}  // namespace

bool securityAttribute(Pass& pass, Outcome& out) {
    switch (pass.tag) {
    case SecureManager::TAG_TRANSACTION_ACTIVE:
    case SecureManager::TAG_COMMIT_TRANSACTION:
    case SecureManager::TAG_FCS_ADMIN_PASSWORD:
    case SecureManager::TAG_NON_FCS_ADMIN_PASSWORD:
        out = managerWrite(pass, TYPE_SECURITY_CAPABILITIES);
        return true;
    case SecureManager::TAG_ACTIVATE_POLICY_SET:
        out = managerWrite(pass, TYPE_DEFINED_POLICY_SET);
        return true;
    case 0xa0e9d:
        out = statisticsReset(pass);
        return true;
    case 0xa0d05:
        out = versionReset(pass);
        return true;
    default:
        return false;
    }
}

}  // namespace attrwrite
