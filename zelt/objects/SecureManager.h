// The security policy manager: one process-wide object through which a
// session changes the security policies of a fabric in secure mode (inside a
// security transaction on the proxy switch: start, change, commit, activate,
// end), changes the administrator passwords, tells whether the fabric is
// stable after an activation, and builds the security capabilities and
// policy-set objects and records. It keeps no state of its own beyond the
// settings: the transaction flags are the session's (security kind), and
// every operation runs under the caller's session lock.
#ifndef ZELT_OBJECTS_SECUREMANAGER_H
#define ZELT_OBJECTS_SECUREMANAGER_H

#include <cstdint>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/CVstlMutex.h"

class Session;
struct _CONX_DESCRIPTOR;
class sdd;

class SecureManager {
public:
    // Attribute tags of the security objects that addAttribute handles.
    static const unsigned long TAG_TRANSACTION_ACTIVE = 0xa0e93;
    static const unsigned long TAG_COMMIT_TRANSACTION = 0xa0e94;
    static const unsigned long TAG_ACTIVATE_POLICY_SET = 0xa0e98;
    static const unsigned long TAG_FCS_ADMIN_PASSWORD = 0x70e96;
    static const unsigned long TAG_NON_FCS_ADMIN_PASSWORD = 0x70e97;
    // Longest policy name and password values (characters).
    static const size_t MAX_POLICY_NAME = 47;
    static const size_t MAX_FCS_PASSWORD_VALUE = 255;
    static const size_t MAX_NON_FCS_PASSWORD_VALUE = 239;

    static SecureManager* instance();
    static void dispose();

    // Settings: the account whose password the password changes name
    // ("admin"), and the tests whether the fabric has settled after an
    // activation (at most 6, 5000 ms apart; the activation answers 0 either
    // way).
    static void setAdminAccount(std::string const& account);
    static std::string adminAccount();
    static void setStabilityPauseMs(uint32_t ms);
    static uint32_t stabilityPauseMs();
    static void setStabilityTests(uint32_t tests);
    static uint32_t stabilityTests();

    // The session's security-transaction flags.
    bool isTransactionLocked(Session* session);
    void setTransactionLock(Session* session);
    void clearTransactionLock(Session* session);
    bool isTransactionDirty(Session* session);
    void clearTransactionDirty(Session* session);
    void setTransactionDirty(Session* session);
    bool isTransactionCommitted(Session* session);
    void clearTransactionCommit(Session* session);
    void setTransactionCommit(Session* session);

    // Ends the session's security transaction in the library as an end
    // the switch accepted does: the lock and the dirty flag cleared, the
    // commit flag set, and the objects of the policies made since the start
    // or the last commit dropped. Sends nothing.
    static void endTransaction(Session* session);
    // The session's connection to the switch was lost, and with it the
    // switch's transaction of that login: the transaction ends as above
    // (true), unless none was open (false).
    static bool transactionLost(Session* session);
    // A call found the login carrying the session's transaction ended (a
    // lost or replaced connection, or this call's own reply unusable): the
    // transaction ends as above, traced with the call; -226.
    static int lostTransaction(Session* session, char const* during);

    // 0 when the name is a known policy name, 1 otherwise.
    int isNameKnown(char const* name);

    // Members (an OID_t list ending at an empty text) added to or removed from
    // the policy of the object: an API code.
    int addSecurityMembers(Session* session, sdd* policy, void* members);
    int removeSecurityMembers(Session* session, sdd* policy, void* members);
    // Creates the defined policy of the template (an ObjTypeSecurityPolicy of
    // type 49) on the switch and its object under the fabric; writes the
    // object's identifier.
    int createSecurityObject(sdd* fabric, void* handle, ObjTypeGeneric* templ, OID_t* oid);
    int deleteObject(Session* session, sdd* policy);
    bool isFabricStable(Session* session);
    // The change steps and password changes of the tags above: an API code.
    int addAttribute(Session* session, unsigned long tag, void* value);

    static int getMemberCounts(char const* text);
    static int translateSwitchErrCode(long status);

    // The capabilities object of the fabric and, in secure mode, its two
    // policy-set objects; always 0.
    int createSCapsObejct(Session* session, sdd* fabric);
    int getSecureCapabilities(Session* session, OID_t const& oid, ObjTypeSecurityCapabilities** out);
    // defined: the defined set, else the active set.
    int getSecurePolicySet(bool defined, Session* session, OID_t const& oid, ObjTypeSecurityPolicySet** out);

private:
    int changeMembers(Session* session, sdd* policy, void* members, bool add);
    int changePassword(Session* session, unsigned long tag, void* value);
    // The answer of a commit that got no usable reply: 0 when the switch
    // holds what it was to leave (read before it: expected, when known),
    // -226 when it does not, -56 when that cannot be read. The transaction
    // ends either way, as a lost one (its first end answers 0).
    int commitOutcome(Session* session, _CONX_DESCRIPTOR* handle, bool changed, bool known,
                      std::string const& expected);
    // The answer of a policy activation that got no usable reply: 0 when the
    // switch holds the policies it was to activate (expected, read before
    // it with the version stamp, when known) with its stamp moved on; else
    // -226 inside a transaction (which then ends) and -56 outside one.
    int activationOutcome(Session* session, _CONX_DESCRIPTOR* handle, bool inTransaction, bool known,
                          std::vector<std::string> const& expected, std::string const& stamp);
    // The switch objects named first after each "PRIMARY" entry of the active
    // set (false when the set cannot be read).
    bool primaryFcsSwitches(Session* session, std::vector<sdd*>& out);

    CVstlMutex m_mutex;
};

#endif
