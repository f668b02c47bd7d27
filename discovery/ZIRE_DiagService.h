// The port diagnostics service: starts a diagnostic test on one switch
// port, stops it, and reads the port's last test report (procedure 150 of
// the switch RPC program). The records form a small managed-element model;
// each carries a kind number that the service checks before it reads a
// record as a port. Every failure is thrown as ZIRE_DiagException, whose
// code is a ZIRE_DiagErrorCode or the switch's own status; the caller
// catches it and turns it into its error code.
#ifndef DISCOVERY_ZIRE_DIAGSERVICE_H
#define DISCOVERY_ZIRE_DIAGSERVICE_H

#include <cstdint>
#include <string>

#include "foundation/APIException.h"

class Fabric_Connection_Ifc;

enum ZIRE_DiagErrorCode {
    ZIRE_DIAG_SUCCESS = 0,
    ZIRE_ERR_DIAG_NOT_SUPPORTED = 1,
    ZIRE_ERR_DIAG_INVALID_PARAMETER = 2,
    ZIRE_ERR_DIAG_NO_MEMORY = 3,
    ZIRE_ERR_DIAG_NO_RPC_CONNECTION = 4,
    ZIRE_ERR_DIAG_ACCESS_ERROR = 5,
    ZIRE_ERR_DIAG_UNKNOWN = 6,
};

class ZIRE_DiagException : public APIException {
public:
    ZIRE_DiagException(std::string const& message, long code);
    ZIRE_DiagException(ZIRE_DiagException const& other);
    ~ZIRE_DiagException() override;
};

class ZIRE_DiagManagedElement {
public:
    ZIRE_DiagManagedElement() : kind(0) {}
    virtual ~ZIRE_DiagManagedElement() = 0;
    int32_t kind;
};

class ZIRE_DiagSetting : public ZIRE_DiagManagedElement {
public:
    ZIRE_DiagSetting() { kind = 1; }
    ~ZIRE_DiagSetting() override = 0;
};

class ZIRE_DiagResult : public ZIRE_DiagManagedElement {
public:
    ZIRE_DiagResult() { kind = 2; }
    ~ZIRE_DiagResult() override;
    std::string text;  // the report of the last read
};

// The switch's WWN and the port's index on the switch; set by the caller.
class ZIRE_DiagPort : public ZIRE_DiagManagedElement {
public:
    ZIRE_DiagPort() { kind = 4; }
    ~ZIRE_DiagPort() override;
    unsigned char wwn[8];
    int32_t port;
};

// The test settings, sent unchanged; set by the caller.
class ZIRE_DiagSettingForPort : public ZIRE_DiagSetting {
public:
    ZIRE_DiagSettingForPort() { kind = 5; }
    ~ZIRE_DiagSettingForPort() override;
    int32_t interval;
    int32_t timeout;
    int32_t iterations;
    int32_t pattern;
    uint32_t payload_size;
    uint32_t seed;
};

class ZIRE_DiagService : public ZIRE_DiagManagedElement {
public:
    // The connection stays the caller's; it must be of the RPC flavour.
    explicit ZIRE_DiagService(Fabric_Connection_Ifc& connection);
    ~ZIRE_DiagService() override;

    // Starts the test the setting describes on the port (element).
    void RunDiag(ZIRE_DiagManagedElement& element, ZIRE_DiagSetting& setting);
    // Stops the port's test.
    void DiscontinueDiag(ZIRE_DiagManagedElement& element);
    // result.text = the port's report ("diag.ptTest:" and its figures);
    // untouched on failure.
    void GetDiagResult(ZIRE_DiagManagedElement& element, ZIRE_DiagResult& result);

    // The code's name; "ZIRE_ERR_DIAG_UNKNOWN" for any value outside 0 to 6.
    static char const* GetErrorCodeStr(ZIRE_DiagErrorCode code);

    Fabric_Connection_Ifc* connection;

private:
    void request(char const* prefix, int command, ZIRE_DiagManagedElement& element, ZIRE_DiagSetting* setting,
                 std::string* report);
};

#endif
