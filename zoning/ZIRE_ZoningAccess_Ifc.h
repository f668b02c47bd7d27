// The contract of every zoning access class: one object per use, bound to the
// primary RPC connection of one session, that turns each zoning operation
// into calls of the switch's zoning procedures. Each firmware generation has
// its class, derived from the one before it. Every failure is thrown as
// ZIRE_ZoningException; results are new objects the caller owns (vectors are
// freed with the static vector-delete operations below, records with delete,
// texts with delete[]). Text arguments are borrowed; a member vector given to
// an operation stays the caller's.
#ifndef ZONING_ZIRE_ZONINGACCESS_IFC_H
#define ZONING_ZIRE_ZONINGACCESS_IFC_H

#include "zoning/ZIRE_Types.h"
#include "zoning/ZIRE_ZoningException.h"
#include "zoning/ZIRE_ZoningRecords.h"

class Fabric_Connection_Ifc;
struct _CONX_DESCRIPTOR;

class ZIRE_ZoningAccess_Ifc {
public:
    virtual ~ZIRE_ZoningAccess_Ifc() = default;
    ZIRE_ZoningAccess_Ifc(ZIRE_ZoningAccess_Ifc const&) = delete;
    ZIRE_ZoningAccess_Ifc& operator=(ZIRE_ZoningAccess_Ifc const&) = delete;

    // Objects and members.
    virtual void ZoningObjectCreate(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members) = 0;
    virtual void ZoningObjectDelete(char const* name, EnumZoningObjectType type) = 0;
    virtual void ZoningObjectAddMembers(char const* name, EnumZoningObjectType type,
                                        ZIRE_MemberVector const* members) = 0;
    virtual void ZoningObjectRemoveMembers(char const* name, EnumZoningObjectType type,
                                           ZIRE_MemberVector const* members) = 0;
    // A new record (name, type, no members, not active) when the switch knows
    // the name, else null.
    virtual ZIRE_ZoningObject* ZoningObjectExists(char const* name) = 0;
    virtual EnumZoningObjectType ZoningObjectGetType(char const* name, bool active) = 0;
    virtual EnumMemberType ZoningMemberObjectGetType(char const* memberName, bool typing, bool active) = 0;

    // Zone sets, transactions and the defined database.
    virtual void ZoneSetActivate(char const* name) = 0;
    virtual void ZoneSetDeactivate() = 0;
    virtual void TransactionStart() = 0;
    virtual void TransactionRollback() = 0;
    virtual void TransactionCommit() = 0;
    // Returns when the calling login holds the fabric's open zoning
    // transaction; raises 3 when the switch holds none for it, 1 when another
    // login holds one, 12 when the level or the switch cannot tell.
    virtual void TransactionGetStatus() = 0;
    virtual ZIRE_ZoningValidationObject* DefinedDbValidate() = 0;
    virtual void DefinedDbClear() = 0;
    virtual void DefinedDbSave() = 0;

    // Listings. The typing flag asks that WWN members be classified through
    // the name server; the further flag is passed on to member reads.
    virtual ZIRE_NameVector* GetZoningObjectNames(EnumZoningObjectType type, bool active) = 0;
    virtual ZIRE_MemberVector* GetZoningObjectMembers(char const* name, EnumZoningObjectType type, bool active,
                                                      bool typing, bool flag) = 0;
    virtual ZIRE_ObjectVector* GetZoningObjects(EnumZoningObjectType type, bool active, bool typing) = 0;
    virtual ZIRE_ObjectVector* GetZoningObjects(bool active, bool typing, bool flag) = 0;

    // Default zoning (switch WWN: 8 raw bytes; null stands for all zeros).
    virtual EnumDefaultZoningBehavior GetDefaultZoningBehavior(unsigned char const* switchWWN) = 0;
    virtual void SetDefaultZoningBehavior(unsigned char const* switchWWN, EnumDefaultZoningBehavior behavior) = 0;

    virtual ZIRE_ZoningCapabilitiesObject* GetZoningCapabilities() = 0;
    virtual ZIRE_ObjectVector* GetZoningObjectsByType(EnumZoningObjectType type, bool typing, bool flag) = 0;

    Fabric_Connection_Ifc* getConnectionObj() const { return connection_; }
    void setConnectionObj(Fabric_Connection_Ifc* connection) { connection_ = connection; }
    _CONX_DESCRIPTOR* getConnectionDescriptor() const { return descriptor_; }
    void setConnectionDesc(_CONX_DESCRIPTOR* descriptor) { descriptor_ = descriptor; }

    // Each takes the address of the caller's vector pointer, deletes every
    // non-null element and the vector, and nulls the pointer; a null address
    // or vector throws code 7 with the operation's own name.
    static void ZoningObjectVectorDelete(ZIRE_ObjectVector** vector);
    static void ZoningMemberObjectVectorDelete(ZIRE_MemberVector** vector);
    static void ZoningObjectNameVectorDelete(ZIRE_NameVector** vector);

protected:
    ZIRE_ZoningAccess_Ifc() = default;

private:
    Fabric_Connection_Ifc* connection_ = nullptr;
    _CONX_DESCRIPTOR* descriptor_ = nullptr;
};

#endif
