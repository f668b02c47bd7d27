// What a performance-monitor matrix asks of the switches: operations on
// the monitors of its pairs (run by writing "FabricOpCode"), and the pair
// sources that refill its sets and map each time its record is built.
//
// Operations: 0 create a monitor for each selected pair; 1 delete / 3 reset
// the switches' monitors of selected pairs; 2 delete / 4 reset all of them;
// 5 delete all, then create for each selected pair; 6 delete the monitors
// of pairs that are not selected. Their outcome is one digit per pair in
// the operation-results object's "RetCodeMatrix", written at the position
// of the monitor's own pair ("1" done, other digits the kind of failure,
// "0" nothing done there).
//
// Pair sources: 0 as the caller made them; 1 and 2 the N-ports at the ends
// of the switches' monitors (1 selects the monitored pairs, 2 none); 3 and
// 4 every N-port of the session of port type 324 or 325, each unordered
// pair once (3 only pairs that share an active zone, when a zone
// configuration is active).
#ifndef ZELT_OBJECTS_KVRMATRIXOPS_H
#define ZELT_OBJECTS_KVRMATRIXOPS_H

#include <list>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

class sdd;
class KVRMatrix;
class ZIRE_KVRObject;

namespace kvr {

// The monitor records of one request and, for each, the position of its
// pair in the matrix map (-1: a pair outside the sets). Owns the records.
struct MonitorRequest {
    std::list<ZIRE_KVRObject*> monitors;
    std::vector<long> positions;
    MonitorRequest() = default;
    MonitorRequest(MonitorRequest const&) = delete;
    MonitorRequest& operator=(MonitorRequest const&) = delete;
    ~MonitorRequest() { clear(); }
    void clear();
};

int DoFabricOperation(unsigned short code, sdd* matrix, KVRMatrix* object);
int BuildMonitorList(sdd* fabric, sdd* matrix, MonitorRequest& request, unsigned short code, KVRMatrix* object);
// Appends the result text (one character per map position) and answers 0
// when every monitor succeeded, -2310 when one failed or there was none
// (the text is then left as it was).
int BuildRetCodeMatrix(MonitorRequest const& request, std::string const& map, std::string& out);
// The result digit of a monitor's status.
char RetCodeDigit(int32_t status);
int BuildMatrixFromMonitors(sdd* fabric, sdd* matrix, KVRMatrix* object, bool emptyMap);
int BuildMatrixFromNPorts(sdd* fabric, sdd* matrix, KVRMatrix* object, bool zones);
// The "OID" of the n-th member's object (from 0) of the set: 0, or -3 when
// the member has no object in the session.
int GetSetMemberOID(sdd* matrix, std::string const& key, int n, OID_t* out);

}  // namespace kvr

#endif
