// What the performance-monitor objects read of the rest of a session's
// object model: the records of all objects of a type (the N-ports a matrix
// pairs), and the port lists the active-zone map follows from a node, a
// fabric's switches and a switch port. The session answers them from the
// records its level objects build at the moment of the query (its by-type
// and single-object queries), under the lock of the exported call that
// builds the matrix. A test may install answers of its own in their place.
#ifndef ZELT_OBJECTS_OBJECTMODELQUERIES_H
#define ZELT_OBJECTS_OBJECTMODELQUERIES_H

#include <cstdint>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

class Session;

class ObjectModelQueries {
public:
    virtual ~ObjectModelQueries();
    // Appends the records of all the session's objects of the type (each
    // freed with orvFreeObject by the caller): an API code.
    virtual int objectsByType(Session* session, uint16_t type, std::vector<ObjTypeGeneric*>& out);
    // The N-port OID texts of a node's port list. These four answer 0, the
    // session's code for the record, or -21 when it is not of the type.
    virtual int nodeNPorts(Session* session, OID_t const& node, std::vector<std::string>& out);
    // The switch OID texts of the session's fabric.
    virtual int fabricSwitches(Session* session, std::vector<std::string>& out);
    // A switch's domain.
    virtual int switchDomain(Session* session, std::string const& switchOID, int* domain);
    // The N-port OID texts attached to a switch port.
    virtual int portNPorts(Session* session, std::string const& portOID, std::vector<std::string>& out);

    static ObjectModelQueries& get();
    // Installs the queries (kept, not owned); null restores the session's.
    static void install(ObjectModelQueries* queries);
};

#endif
