// The diagnostics profile of a port (object type 97): the settings of the
// switch's built-in port test, which a client sets as attributes and sends
// when it starts the test (DiagEnable 1; 0 stops it), and the record of the
// test's configuration, state and counters as the switch reports them.
// Constructing one names it ("0061" + the port's identifier), finds or
// creates its object and links the port as its parent. The profile keeps
// its port's identifier, never the port's object (a port-module build may
// replace it): each use finds the port through the session.
//
// The switch is asked through the port diagnostics service on the session's
// primary RPC connection; its failures become API codes through errTrans.
// The objects-by-type query answers type 97 (every profile the switches
// report) and type 96 (those whose test is running).
#ifndef ZELT_OBJECTS_DIAGPORTPROFILE_H
#define ZELT_OBJECTS_DIAGPORTPROFILE_H

#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

#include "zelt/objects/LogSanElement.h"

class sdd;

// One parsed result line of the switch's port test report.
struct DiagPortTestProfile {
    int32_t portIndex = 0;
    int32_t interval = 0;
    int32_t iterations = 0;
    int32_t timeout = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    uint16_t state = 0;   // 0 initialising, 1 testing, 2 idle
    uint16_t status = 0;  // 0 success, 1 failure
    int32_t curIteration = 0;
    int32_t totalFail = 0;
    int32_t consecFail = 0;
    int32_t pattern = 0;
    int32_t payloadSize = 0;
    int32_t seed = 0;
    std::string errorWord;
};

class DiagPortProfile : public LogSanElement {
public:
    DiagPortProfile(Session* session, sdd* port);

    // The record of the port's last test as the switch reports it: 0; -3
    // (no out, or the profile, its port, the port's module or the port's
    // index missing); -4 (no connection); -1000 (a report that is not a
    // result line); -2; the service's failure through errTrans.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;

    // Sets one test setting of the profile held by object, or starts (flag
    // 1) or stops (flag 0) the port's test with DiagEnable (the value points
    // to an unsigned 16-bit flag; the settings' tags carry their number in
    // the pointer itself). -3 for a bad value, an unknown tag or a missing
    // object; -222 without a session; the service's failure through errTrans.
    static int AddAttribute(sdd* object, unsigned long tag, void* value);

    // The profiles of the ports of every switch under oid (as the objects-by-
    // type worker lists switches) that the switches report: type 97 all of
    // them, type 96 those whose test is running. A switch whose report fails
    // is skipped. -3 (no out, another type), -4 (a session without a
    // connection), -21 (none), -2.
    static int GetObjectsByType(OID_t* oid, unsigned short type, ObjTypeGeneric*** out);

    // A diagnostics or switch code as an API error code.
    static long errTrans(long code);

    // "0061" + the port's "OID" when the port is a port object (type 1);
    // empty otherwise.
    std::string BuildOIDStr() const;
    // The port's identifier text (empty when the port was no port object).
    std::string const& PortOID() const { return m_portOID; }
    sdd* GetObject() const { return m_object; }

    int32_t interval() const { return m_interval; }
    int32_t iterations() const { return m_iterations; }
    int32_t timeout() const { return m_timeout; }
    int32_t pattern() const { return m_pattern; }
    int32_t payloadSize() const { return m_payloadSize; }
    int32_t seed() const { return m_seed; }

private:
    int setSetting(unsigned long tag, int32_t value);

    std::string m_portOID;
    sdd* m_object = nullptr;  // the profile's own object, or null
    int32_t m_interval = 20;
    int32_t m_iterations = -1;  // -1 until stopped, 0 for the time-out, or a count
    int32_t m_timeout = 0;
    int32_t m_pattern = 1;
    int32_t m_payloadSize = 1024;
    int32_t m_seed = 170;
};

namespace diagport {

// Parses one result line ("diag.ptTest:" fifteen numbers and an error word,
// separated by ","; what follows the word's first blank is not read) of at
// most 'size' characters (the text need not be NUL-terminated). 0; -3 for a
// null text; -1000 when the line does not match.
int ParseDiagResultLine(char const* line, size_t size, DiagPortTestProfile& out);

// The record of the parsed line for the profile (its settings, its port as
// Owner); null when memory runs out. The error word is cut to 255 characters.
ObjTypeDiagPortProfile* MakeDiagProfileRecord(DiagPortTestProfile const& line, DiagPortProfile const& profile);

}  // namespace diagport

#endif
