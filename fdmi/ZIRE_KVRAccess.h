// Performance-monitor access: one request (create, read by handle, read all
// of one kind, delete, reset) over the monitor procedures 80 to 85 of the
// switch RPC program, on the caller's connection and the caller's list of
// monitor records. Answers go back into the records (status, handle,
// counts) or are appended to the list as new records, which the list's
// owner deletes. Every failure is thrown as ZIRE_KVRException; the request's
// buffers and the decoded reply are released before.
#ifndef FDMI_ZIRE_KVRACCESS_H
#define FDMI_ZIRE_KVRACCESS_H

#include <cstdint>
#include <list>

#include "fdmi/ZIRE_KVRException.h"
#include "fdmi/ZIRE_KVRObject.h"

class Fabric_Connection_Ifc;
class Fabric_Connection_Impl_RPC;

enum ZIRE_KVRAccessRequestType : int32_t {
    KVR_REQ_NONE = 0,
    KVR_REQ_CREATE = 1,             // procedure 84
    KVR_REQ_GET_BY_HANDLE = 2,      // 80 static, 81 dynamic, 82 filter
    KVR_REQ_GET_DYNAMIC_EE = 3,     // 83, type 11
    KVR_REQ_GET_STATIC_EE = 4,      // 83, type 10
    KVR_REQ_GET_PORT_FILTER = 5,    // 83, type 12
    KVR_REQ_DELETE = 6,             // 85, operation 1
    KVR_REQ_RESET = 7,              // 85, operation 2
};

class ZIRE_KVRAccess_Ifc {
public:
    ZIRE_KVRAccess_Ifc(Fabric_Connection_Ifc& connection, std::list<ZIRE_KVRObject*>& objects);
    virtual ~ZIRE_KVRAccess_Ifc();

    // Throws "kvr invalid request type" (3) outside 1 to 7, keeping the type.
    void SetRequestType(ZIRE_KVRAccessRequestType type);
    ZIRE_KVRAccessRequestType GetRequestType() const { return m_requestType; }
    // The switch's times of the last read of all monitors of a kind; 0 after
    // any other request.
    uint32_t GetRequestStartTime() const { return m_startTime; }
    uint32_t GetRequestCompleteTime() const { return m_completeTime; }
    // The bound list's elements become the given list's pointers.
    void SetObjList(std::list<ZIRE_KVRObject*>& objects);
    // Rebinds the access to another connection when the factory serves its
    // proxy firmware; else throws "set connection fail" (4) and keeps the
    // connection it had.
    void SetConnection(Fabric_Connection_Ifc& connection);

    virtual void ProcessRequest() = 0;

protected:
    Fabric_Connection_Ifc* m_connection;
    std::list<ZIRE_KVRObject*>& m_objects;
    ZIRE_KVRAccessRequestType m_requestType;
    uint32_t m_startTime;
    uint32_t m_completeTime;
};

class ZIRE_KVRAccess_1_0_Impl : public ZIRE_KVRAccess_Ifc {
public:
    ZIRE_KVRAccess_1_0_Impl(Fabric_Connection_Ifc& connection, std::list<ZIRE_KVRObject*>& objects)
        : ZIRE_KVRAccess_Ifc(connection, objects) {}

    void ProcessRequest() override;

    void CreateObjects();
    void GetObjectsByHandles();
    void GetObjectsByType();
    void DeleteOrResetObjectsByHandles();

private:
    Fabric_Connection_Impl_RPC const* rpc() const;
};

#endif
