// Zoning access for proxy switches of firmware 2.2, and the base of every
// later generation (each keeps what it does not replace). It holds the
// session's primary RPC connection for its whole life and keeps no zoning
// state: every operation asks the switch. Firmware 2.2 has no zoning
// transactions: a commit is a save of the defined database.
#ifndef ZONING_ZIRE_ZONINGACCESS_2_2_IMPL_H
#define ZONING_ZIRE_ZONINGACCESS_2_2_IMPL_H

#include <functional>
#include <string>

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"
#include "zoning/ZireTrace.h"

class ZIRE_ZoningAccess_2_2_Impl : public ZIRE_ZoningAccess_Ifc {
public:
    // Borrows the descriptor's primary RPC connection (waiting while another
    // caller holds it); a closed session's ConnectionException passes out.
    explicit ZIRE_ZoningAccess_2_2_Impl(_CONX_DESCRIPTOR* descriptor);
    // Hands the connection back.
    ~ZIRE_ZoningAccess_2_2_Impl() override;

    void ZoningObjectCreate(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members) override;
    void ZoningObjectDelete(char const* name, EnumZoningObjectType type) override;
    void ZoningObjectAddMembers(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members) override;
    // One request per member, in vector order; the first failure ends it (the
    // members before it stay removed).
    void ZoningObjectRemoveMembers(char const* name, EnumZoningObjectType type,
                                   ZIRE_MemberVector const* members) override;
    ZIRE_ZoningObject* ZoningObjectExists(char const* name) override;
    // The type in the defined database (the flag is only traced).
    EnumZoningObjectType ZoningObjectGetType(char const* name, bool active) override;
    EnumMemberType ZoningMemberObjectGetType(char const* memberName, bool typing, bool active) override;

    // Activation then (on success) a save of the defined database.
    void ZoneSetActivate(char const* name) override;
    void ZoneSetDeactivate() override;
    void TransactionStart() override;
    void TransactionRollback() override;
    void TransactionCommit() override;
    void TransactionGetStatus() override;
    ZIRE_ZoningValidationObject* DefinedDbValidate() override;
    void DefinedDbClear() override;
    void DefinedDbSave() override;

    ZIRE_NameVector* GetZoningObjectNames(EnumZoningObjectType type, bool active) override;
    ZIRE_MemberVector* GetZoningObjectMembers(char const* name, EnumZoningObjectType type, bool active, bool typing,
                                              bool flag) override;
    ZIRE_ObjectVector* GetZoningObjects(EnumZoningObjectType type, bool active, bool typing) override;
    ZIRE_ObjectVector* GetZoningObjects(bool active, bool typing, bool flag) override;

    EnumDefaultZoningBehavior GetDefaultZoningBehavior(unsigned char const* switchWWN) override;
    void SetDefaultZoningBehavior(unsigned char const* switchWWN, EnumDefaultZoningBehavior behavior) override;
    // Name length 64, maximum size 98232, everything else unknown; no call.
    ZIRE_ZoningCapabilitiesObject* GetZoningCapabilities() override;
    ZIRE_ObjectVector* GetZoningObjectsByType(EnumZoningObjectType type, bool typing, bool flag) override;

    // Classifies a zone member name into member type bits: a modifier ("(n)"
    // LUN, "H{...}" FA host, "[n]" QL AL_PA), then a domain and port pair, or
    // a WWN (with typing, asked of the name server: port, node or unknown).
    EnumMemberType memberObjectGetType(char const* memberName, bool typing, bool active);

    // Whether a member list naming this object would read it back as the
    // name of an object: false for a text that reads as a member (a
    // modifier, a domain and port pair, a WWN), which no object may be named.
    static bool readsBackAsName(char const* name);

    static constexpr int32_t MAX_ZONE_DB_SIZE = 98232;
    static constexpr size_t MAX_NAME_LENGTH = 64;
    static constexpr size_t MAX_MEMBER_TEXT = 256;

protected:
    // Code 18 for a kind that a create, delete, add or remove does not take.
    static void requireEditType(EnumZoningObjectType type, char const* op);
    // An object name a request carries: more than 64 characters (more than
    // the requests hold, although a switch may hold such a name) raise 26.
    static void requireSendableName(char const* name, char const* op);
    // The name of an object to be created: more than 64 characters raise 26;
    // "|", ":", ";", blanks and control characters 7 (they would split the
    // object in the switch's zone database texts), and so does a name that
    // reads back as a member.
    static void requireNewObjectName(char const* name, char const* op);
    // The members' names joined with ";" in vector order (code 7 for a
    // missing name or one holding ";" or "|"); a text longer than 'limit'
    // (0: no limit) raises 17.
    static std::string memberListText(ZIRE_MemberVector const& members, size_t limit, char const* op);
    // The shape of a create or an add: the arguments checked (7, 18 and, for
    // a create, the new name), the members joined within 'limit' (0: none),
    // then send(connection, member text); entry and exit traced by 'trace'.
    typedef std::function<void(Fabric_Connection_Impl_RPC*, char const*)> MemberEditSend;
    void memberEdit(ZireOpTrace const& trace, char const* op, char const* name, EnumZoningObjectType type,
                    ZIRE_MemberVector const* members, bool creating, size_t limit, MemberEditSend const& send);
    // The member type bits of a member text without asking the switch: the
    // modifier bits, then DomainPort for a domain and port pair, or Untyped
    // for a WWN (whose bytes go to 'wwn', 8 bytes).
    static EnumMemberType classifyMember(char const* memberName, unsigned char* wwn);
    // The effective zone set's name (procedure 21): code 8 when the call
    // fails, the translated code for a non-zero status.
    std::string effectiveConfigName(Fabric_Connection_Impl_RPC* conn, char const* op);
    // Whether the defined database holds a zone set of that name (procedure
    // 20): code 8 when the call fails.
    static bool definedZoneSet(Fabric_Connection_Impl_RPC* conn, std::string const& name, char const* op);
    // Runs one long call (activation, save, commit) under the connection's
    // lock with the long-call time-out, the time-out in force before put back
    // on every path.
    static clnt_stat longCall(Fabric_Connection_Impl_RPC* conn, std::function<clnt_stat()> const& call);
    // Name listings shared by the generations. The defined names of one
    // kind, repeats kept (8, the translated status): false when the switch
    // lists none.
    static bool appendDefinedNames(Fabric_Connection_Impl_RPC* conn, EnumZoningObjectType type, ZIRE_NameVector& out,
                                   char const* op);
    // Appends the defined names of one kind (repeats kept): false when the
    // switch has nothing of that kind ("nothing found", or a kind it does not
    // have); a failed call raises 8, any other refusal its translated code.
    static bool appendNamesIfAny(Fabric_Connection_Impl_RPC* conn, int kind, ZIRE_NameVector& out, char const* op);
    // The defined names of every kind (1, 2, 3, 4, 6, 7).
    static void appendEveryDefinedName(Fabric_Connection_Impl_RPC* conn, ZIRE_NameVector& out, char const* op);
    // The effective zone set's name when there is one, then the names of the
    // zone kinds (2, 4, 6, 7).
    static void appendActiveNamesOfEveryKind(Fabric_Connection_Impl_RPC* conn, ZIRE_NameVector& out, char const* op);
    // The trace and argument checks of GetZoningObjects by type (7, 9).
    void enterObjectsByType(EnumZoningObjectType type, bool active, bool typing, char const* label, char const* source,
                            int line) const;
    // Appends the defined objects of one kind (procedure 15, the kind sent
    // unchanged and given to every record): 8, the translated status, 9 when
    // the switch lists none.
    static void appendDefinedObjects(Fabric_Connection_Impl_RPC* conn, EnumZoningObjectType type,
                                     ZIRE_ObjectVector& out, char const* op);
};

#endif
