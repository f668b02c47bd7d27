/*
 * Runs port diagnostics over a borrowed RPC connection. The three public calls differ in command
 * code and in what they pass along, and all go through request(), which checks the records, fills
 * the request, sends it, copies any report text and releases the decoded answer. Failures leave as
 * ZIRE_DiagException, its message made of the calling method's prefix and the code's name. Nothing
 * here locks, so sharing the connection between threads is for the caller to arrange.
 */
#include "discovery/ZIRE_DiagService.h"

#include <cstring>

#include "rpc/Fabric_Connection_Impl_RPC.h"

namespace {

char const* const kNames[] = {"ZIRE_DIAG_SUCCESS",
                              "ZIRE_ERR_DIAG_NOT_SUPPORTED",
                              "ZIRE_ERR_DIAG_INVALID_PARAMETER",
                              "ZIRE_ERR_DIAG_NO_MEMORY",
                              "ZIRE_ERR_DIAG_NO_RPC_CONNECTION",
                              "ZIRE_ERR_DIAG_ACCESS_ERROR",
                              "ZIRE_ERR_DIAG_UNKNOWN"};

const int kStart = 257;
const int kStop = 258;
const int kReport = 259;

// The name is looked up with the code clamped to 6, but the exception carries the code as given: a
// switch status of 9 reads ZIRE_ERR_DIAG_UNKNOWN in the message and is still 9 in the exception.
[[noreturn]] void fail(char const* prefix, long code) {
    throw ZIRE_DiagException(std::string(prefix) + ZIRE_DiagService::GetErrorCodeStr(static_cast<ZIRE_DiagErrorCode>(
                                                       code < 0 || code > 6 ? 6 : code)),
                             code);
}

}  // namespace

ZIRE_DiagException::ZIRE_DiagException(std::string const& message, long code) : APIException(message, code) {}
ZIRE_DiagException::ZIRE_DiagException(ZIRE_DiagException const& other) = default;
ZIRE_DiagException::~ZIRE_DiagException() = default;

ZIRE_DiagManagedElement::~ZIRE_DiagManagedElement() = default;
ZIRE_DiagSetting::~ZIRE_DiagSetting() = default;
ZIRE_DiagResult::~ZIRE_DiagResult() = default;
ZIRE_DiagPort::~ZIRE_DiagPort() = default;
ZIRE_DiagSettingForPort::~ZIRE_DiagSettingForPort() = default;

ZIRE_DiagService::ZIRE_DiagService(Fabric_Connection_Ifc& c) : connection(&c) { kind = 3; }
ZIRE_DiagService::~ZIRE_DiagService() = default;

char const* ZIRE_DiagService::GetErrorCodeStr(ZIRE_DiagErrorCode code) {
    int i = static_cast<int>(code);
    return kNames[i >= 0 && i <= 6 ? i : 6];
}

void ZIRE_DiagService::RunDiag(ZIRE_DiagManagedElement& element, ZIRE_DiagSetting& setting) {
    request("ZIRE_DiagService::RunDiag: ", kStart, element, &setting, nullptr);
}

void ZIRE_DiagService::DiscontinueDiag(ZIRE_DiagManagedElement& element) {
    request("ZIRE_DiagService::DiscontinueDiag: ", kStop, element, nullptr, nullptr);
}

void ZIRE_DiagService::GetDiagResult(ZIRE_DiagManagedElement& element, ZIRE_DiagResult& result) {
    // Read into a local first: request() throws on failure, so the assignment below is not reached
    // and result.text keeps its old value.
    std::string report;
    request("ZIRE_DiagService::GetDiagResult: ", kReport, element, nullptr, &report);
    result.text = report;
}

void ZIRE_DiagService::request(char const* prefix, int command, ZIRE_DiagManagedElement& element,
                               ZIRE_DiagSetting* setting, std::string* report) {
    diag_request req;
    std::memset(&req, 0, sizeof req);
    auto* port = dynamic_cast<ZIRE_DiagPort*>(&element);
    // Both the kind number and the real type must say port; the cast result is used below without
    // another check.
    if (element.kind != 4 || port == nullptr) fail(prefix, ZIRE_ERR_DIAG_NOT_SUPPORTED);
    ZIRE_DiagSettingForPort* params = nullptr;
    if (command == kStart) {
        params = dynamic_cast<ZIRE_DiagSettingForPort*>(setting);
        if (params == nullptr) fail(prefix, ZIRE_ERR_DIAG_NOT_SUPPORTED);
    }
    req.code = static_cast<diag_cmd_code>(command);
    // A start request holds the key together with the parameters in its own union arm, while stop
    // and report carry the bare key, so the key must be written through the arm that the command
    // selects.
    diag_port_key& key = command == kStart ? req.diag_request_u.start.key : req.diag_request_u.key;
    std::memcpy(key.wwn, port->wwn, 8);
    key.port_index = port->port;
    if (params != nullptr) {
        // On the wire iterations come before the time-out.
        diag_port_params& p = req.diag_request_u.start.params;
        p.common.v1 = params->interval;
        p.common.v2 = params->iterations;
        p.common.v3 = params->timeout;
        p.pattern = static_cast<diag_portDiagPattern>(params->pattern);
        p.v1 = params->payload_size;
        p.v2 = params->seed;
    }
    auto* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(connection);
    if (rpc == nullptr) fail(prefix, ZIRE_ERR_DIAG_NO_RPC_CONNECTION);
    diag_result res;
    std::memset(&res, 0, sizeof res);
    if (rpc->diag_svc_request_1(&req, &res) != RPC_SUCCESS) fail(prefix, ZIRE_ERR_DIAG_ACCESS_ERROR);
    int status = res.status;
    if (status == 0 && report != nullptr) {
        // The text arm of the answer union is valid for these two codes alone; with another code,
        // or with a null text, the report becomes an empty string.
        bool hasText = res.resp.code == DIAG_PORT_TEST_STATUS || res.resp.code == DIAG_PORT_TEST_RESULT;
        char const* text = hasText ? res.resp.diag_resp_res_u.text : nullptr;
        // Copying the text can run out of memory. The handler releases the decoded answer before
        // it throws, because the release further down would be skipped.
        try {
            *report = text != nullptr ? text : "";
        } catch (...) {
            rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_diag_result), &res);
            fail(prefix, ZIRE_ERR_DIAG_NO_MEMORY);
        }
    }
    rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_diag_result), &res);
    // Thrown after the release so that a refused request does not leak its answer; the status was
    // saved beforehand.
    if (status != 0) fail(prefix, status);
}
