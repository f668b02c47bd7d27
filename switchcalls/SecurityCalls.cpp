/*
 * Builds the security requests for the management server, the security server and the pass-through
 * call, and turns their replies into texts, numbers and arrays for the caller. A call fills the
 * union arm of its command and sends it; a query then copies what it wants out of the reply before
 * releasing it. Caller texts go out from local copies that must live until the request returns,
 * and copies of passwords and of the key are overwritten once sent. A password change takes two
 * requests: secGetSwCert fetches the switch's certificate, then both passwords are sent encrypted
 * with it.
 */
#include "switchcalls/SecurityCalls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/CertMgr.h"
#include "foundation/SecurityUtil.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/CallHelpers.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

const int ERR_NO_CERTIFICATE = -10300;
const int ERR_NO_POLICY_LIST = -10302;
// Size of both the clear and the encrypted area in changePassword.
const size_t PASSWORD_TEXT_LEN = 512;

// A security-server request of the bare command.
int mpsBare(_CONX_DESCRIPTOR* handle, mps_cmd_code code) {
    mps_req_arg req;
    startRequest(&req, code);
    return mpsCommand(handle, &req);
}

// The reply's unsigned word of a query.
int mpsWord(_CONX_DESCRIPTOR* handle, mps_cmd_code code, uint32_t* out) {
    if (out == nullptr) return SWC_ERR_BAD_ARGUMENT;
    mps_req_arg req;
    startRequest(&req, code);
    mps_result res;
    int rc = mpsRequest(handle, &req, &res, code);
    // The reply is released only after a request that returned 0, and only once the value has been
    // copied out; the other queries keep the same order.
    if (rc != 0) return rc;
    *out = res.resp.mps_resp_arg_u.uvalue;
    releaseReply(&res);
    return 0;
}

// A caller's counted text copied as text into 'copy' (as many bytes as its
// length; zeros from its first NUL on). False for a negative length or a
// missing text.
bool copyCounted(SecCountedText const* from, std::vector<char>& copy) {
    if (from == nullptr || from->length < 0 || (from->length > 0 && from->text == nullptr)) return false;
    copy.assign(static_cast<size_t>(from->length), '\0');
    // For length 5 and the bytes "ab", NUL, "cd", the copy is "ab" and three zeros: strncpy stops
    // at the NUL but pads to the full length, so the count sent stays 5.
    if (from->length > 0) std::strncpy(copy.data(), from->text, copy.size());
    return true;
}

// Lends the vector's memory to the request without copying: the vector must outlive the request
// and must not be resized before it is sent. An empty one goes as length 0 with a null pointer.
void setCounted(pki_cert_t* to, std::vector<char>& bytes) {
    to->pki_cert_t_len = static_cast<u_int>(bytes.size());
    to->pki_cert_t_val = bytes.empty() ? nullptr : bytes.data();
}

// Overwrites memory that held a password (volatile, so the writes stay).
void wipe(char* bytes, size_t n) {
    volatile char* p = bytes;
    for (size_t i = 0; i < n; ++i) p[i] = 0;
}

// Sends reset as the request's selector and copies counters only when it is 0; with any other
// value out is not touched and may be null. n must match the code, which picks the reply arm: 12
// for MS_SEC_GET_COUNTER, 21 for MS_SEC_GET_COUNTER2.
int counters(_CONX_DESCRIPTOR* handle, int reset, unsigned char* wwn, uint32_t* out, size_t n, ms_cmd_code code) {
    if (handle == nullptr || wwn == nullptr || (reset == 0 && out == nullptr)) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, code);
    std::memcpy(req.ms_req_arg_u.cntr.wwn, wwn, 8);
    req.ms_req_arg_u.cntr.selector = reset;
    ms_result res;
    int rc = msRequest(handle, &req, &res, code);
    if (rc != 0) return rc;
    if (reset == 0) {
        unsigned int const* from = code == MS_SEC_GET_COUNTER ? res.resp.ms_resp_res_u.cntr.counters
                                                              : res.resp.ms_resp_res_u.cntr2.counters;
        for (size_t i = 0; i < n; ++i) out[i] = from[i];
    }
    releaseReply(&res);
    return 0;
}

// A copy of the text with its NUL: the encoder writes through the array it
// sends, so it never gets the caller's (possibly constant) text.
bool copyText(char const* text, bool withNul, std::vector<char>& copy) {
    // Lack of memory becomes false here, and the caller turns it into a code: policyCall gives
    // SWC_ERR_NO_MEMORY, setSwitchPasswdNG gives -2.
    try {
        copy.assign(text, text + std::strlen(text) + (withNul ? 1 : 0));
    } catch (std::bad_alloc const&) {
        return false;
    }
    return true;
}

// Sends one policy command with the name and, if given, the members. The name may hold neither ";"
// nor "|", the separators secParseSwitchResult puts after names and member lists; in members only
// line breaks are refused, so a list may contain ";".
int policyCall(_CONX_DESCRIPTOR* handle, mps_cmd_code code, char const* name, char const* members) {
    if (handle == nullptr || name == nullptr) return SWC_ERR_BAD_ARGUMENT;
    if (breaksStructure(name, ";|") || breaksStructure(members, nullptr)) return SWC_ERR_BAD_ARGUMENT;
    std::vector<char> nameCopy, membersCopy;
    if (!copyText(name, true, nameCopy) || (members != nullptr && !copyText(members, true, membersCopy)))
        return SWC_ERR_NO_MEMORY;
    mps_req_arg req;
    startRequest(&req, code);
    mps_plcy_t& p = req.mps_req_arg_u.plcy;
    // Both lengths include the NUL: a name "ABC" goes with length 4.
    p.name.name_len = static_cast<u_int>(nameCopy.size());
    p.name.name_val = nameCopy.data();
    p.type = SEC_PLCY_FCS;
    // Null members leave the vector empty and skip this step, as in deletePolicy; an empty string
    // still holds its NUL and goes with length 1.
    if (!membersCopy.empty()) {
        p.members.members_len = static_cast<u_int>(membersCopy.size());
        p.members.members_val = membersCopy.data();
    }
    return mpsCommand(handle, &req);
}

// Once the certificate is fetched, every path runs to the end of the method, where both areas are
// overwritten and the certificate is freed. Keep new failures in rc instead of returning early.
int changePassword(_CONX_DESCRIPTOR* handle, SecAccount* first, SecAccount* second, mps_cmd_code code) {
    if (handle == nullptr || first == nullptr || second == nullptr || first->password == nullptr ||
        second->password == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // A ":" or a line break would change the fields the switch reads.
    if (breaksStructure(first->password, ":") || breaksStructure(second->password, ":")) return SWC_ERR_BAD_ARGUMENT;
    // "<number>:<first>:<second>" and its NUL must fit the area.
    if (std::strlen(first->password) + std::strlen(second->password) + 4 > PASSWORD_TEXT_LEN)
        return SWC_ERR_BAD_ARGUMENT;
    SecSwitchCert cert = {0, nullptr, 0};
    // Whatever the reason, a failed fetch gives this one code. Returning here leaves nothing to
    // free, since secGetSwCert writes to cert only when it succeeds.
    if (secGetSwCert(handle, &cert) != 0) return ERR_NO_CERTIFICATE;
    char clear[PASSWORD_TEXT_LEN];
    char encrypted[PASSWORD_TEXT_LEN];
    std::memset(clear, 0, sizeof clear);
    std::memset(encrypted, 0, sizeof encrypted);
    int rc;
    int n = std::snprintf(clear, sizeof clear, "%ld:%s:%s", static_cast<long>(cert.number), first->password,
                          second->password);
    // The check above allows one digit for the number, two colons and the NUL, so longer numbers
    // are caught here: passwords of 508 characters together and the number 12 give n = 2 + 2 + 508
    // = 512, which leaves no room for the NUL.
    if (n < 0 || static_cast<size_t>(n) >= sizeof clear) {
        rc = SWC_ERR_BAD_ARGUMENT;
    } else {
        CertMgr* mgr = CertMgr::getCertMgr();
        // Goes in as the size of the area and comes back as the encrypted length, which is checked
        // against that size before it becomes the count to send. The clear text is passed as n + 1
        // bytes, its NUL included.
        int length = static_cast<int>(sizeof encrypted);
        if (mgr == nullptr || mgr->certEncrypt(cert.cert, cert.length, clear, n + 1, encrypted, &length) !=
                                  SecurityConstants::INT_CERT_ENCRYPT_SUCCESS ||
            length < 0 || length > static_cast<int>(sizeof encrypted)) {
            rc = ERR_NO_CERTIFICATE;
        } else {
            mps_req_arg req;
            startRequest(&req, code);
            req.mps_req_arg_u.pwd.api_pwd_t_len = static_cast<u_int>(length);
            req.mps_req_arg_u.pwd.api_pwd_t_val = encrypted;
            rc = mpsCommand(handle, &req);
        }
    }
    wipe(clear, sizeof clear);
    wipe(encrypted, sizeof encrypted);
    // Allocated with calloc in secGetSwCert, hence free and not freeMemoryObject.
    std::free(cert.cert);
    return rc;
}

}  // namespace

// ---- management-server calls --------------------------------------------------

extern "C" int secGetCSR(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SecCountedText* csr) {
    if (handle == nullptr || wwn == nullptr || csr == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_SEC_GET_CSR);
    std::memcpy(req.ms_req_arg_u.csr.wwn, wwn, 8);
    ms_result res;
    int rc = msRequest(handle, &req, &res, MS_SEC_GET_CSR);
    if (rc != 0) return rc;
    pki_cert_t const& got = res.resp.ms_resp_res_u.csr.csr;
    // An empty request is an empty text: a block of one zero byte.
    char* block = static_cast<char*>(tnxlibMemAlloc(1, got.pki_cert_t_len > 0 ? got.pki_cert_t_len : 1));
    if (block == nullptr) {
        releaseReply(&res);
        return SWC_ERR_NO_MEMORY;
    }
    if (got.pki_cert_t_len > 0 && got.pki_cert_t_val != nullptr)
        std::strncpy(block, got.pki_cert_t_val, got.pki_cert_t_len);
    else
        block[0] = '\0';
    csr->length = static_cast<int32_t>(got.pki_cert_t_len);
    csr->text = block;
    releaseReply(&res);
    return 0;
}

extern "C" int secSetCA(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SecCountedText* cert) {
    if (handle == nullptr || wwn == nullptr) return SWC_ERR_BAD_ARGUMENT;
    std::vector<char> copy;
    if (!copyCounted(cert, copy)) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_SEC_SET_CA);
    std::memcpy(req.ms_req_arg_u.ca.wwn, wwn, 8);
    setCounted(&req.ms_req_arg_u.ca.cert, copy);
    return msCommand(handle, &req);
}

extern "C" int secInstallKeyCert(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SecCountedText* key,
                                 SecCountedText* cert) {
    if (handle == nullptr || wwn == nullptr) return SWC_ERR_BAD_ARGUMENT;
    std::vector<char> keyCopy, certCopy;
    if (!copyCounted(key, keyCopy) || !copyCounted(cert, certCopy)) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_SEC_INSTALL_KEY_CERT);
    std::memcpy(req.ms_req_arg_u.keycert.wwn, wwn, 8);
    setCounted(&req.ms_req_arg_u.keycert.key, keyCopy);
    setCounted(&req.ms_req_arg_u.keycert.cert, certCopy);
    int rc = msCommand(handle, &req);
    // The copy of the key is overwritten once the request has returned, whatever its code; the
    // caller's own key text is left as it is.
    wipe(keyCopy.data(), keyCopy.size());
    return rc;
}

extern "C" int secGenCSR(_CONX_DESCRIPTOR* handle, unsigned char* wwn) {
    if (handle == nullptr || wwn == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_SEC_GEN_CSR);
    std::memcpy(req.ms_req_arg_u.wwn, wwn, 8);
    return msCommand(handle, &req);
}

extern "C" int secGetCounter(_CONX_DESCRIPTOR* handle, int reset, unsigned char* wwn, uint32_t out[12]) {
    return counters(handle, reset, wwn, out, 12, MS_SEC_GET_COUNTER);
}

extern "C" int secGetCounter2(_CONX_DESCRIPTOR* handle, int reset, unsigned char* wwn, uint32_t out[21]) {
    // Asks for an RPC client in addition to what counters checks; a null handle passes this test
    // and is refused there.
    if (handle != nullptr && handle->rpcHandle == nullptr) return SWC_ERR_BAD_ARGUMENT;
    return counters(handle, reset, wwn, out, 21, MS_SEC_GET_COUNTER2);
}

extern "C" int secGetBanner(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** banner) {
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr || banner == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    *banner = nullptr;
    ms_req_arg req;
    startRequest(&req, MS_SEC_GET_BANNER);
    std::memcpy(req.ms_req_arg_u.wwn, wwn, 8);
    ms_result res;
    int rc = msRequest(handle, &req, &res, MS_SEC_GET_BANNER);
    if (rc != 0) return rc;
    apisec_banner_rsp_t const& got = res.resp.ms_resp_res_u.banner;
    // The copy is made from the reply's memory, so the release has to follow it. Testing for null
    // after the release lets one release serve both outcomes.
    char* block = textBlock(got.apisec_banner_rsp_t_val, got.apisec_banner_rsp_t_len);
    releaseReply(&res);
    if (block == nullptr) return SWC_ERR_NO_MEMORY;
    *banner = block;
    return 0;
}

extern "C" int secSetBanner(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* banner) {
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr || banner == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_SEC_SET_BANNER);
    std::memcpy(req.ms_req_arg_u.banner.wwn, wwn, 8);
    // Counted without its NUL; an empty banner goes with length 0.
    std::vector<char> copy;
    if (!copyText(banner, false, copy)) return SWC_ERR_NO_MEMORY;
    req.ms_req_arg_u.banner.banner.banner_len = static_cast<u_int>(copy.size());
    req.ms_req_arg_u.banner.banner.banner_val = copy.empty() ? nullptr : copy.data();
    ms_result res;
    // Passes -1 where the other msRequest calls name the command they expect, and the status in
    // the reply is the result.
    int rc = msRequest(handle, &req, &res, -1);
    if (rc != 0) return rc;
    rc = res.status;
    releaseReply(&res);
    return rc;
}

// ---- security-server calls ------------------------------------------------------

extern "C" int secGetSwCert(_CONX_DESCRIPTOR* handle, SecSwitchCert* cert) {
    if (handle == nullptr || cert == nullptr) return SWC_ERR_BAD_ARGUMENT;
    mps_req_arg req;
    startRequest(&req, MPS_GET_SW_CERT);
    mps_result res;
    int rc = mpsRequest(handle, &req, &res, MPS_GET_SW_CERT);
    if (rc != 0) return rc;
    api_cert_t const& got = res.resp.mps_resp_arg_u.cert;
    // One byte more than the length, so the copy ends in a NUL that the length does not count. An
    // empty certificate still gives a one-byte block, and the caller releases it with free.
    char* copy = static_cast<char*>(std::calloc(got.cert.pki_cert_t_len + 1, 1));
    if (copy == nullptr) {
        releaseReply(&res);
        return SWC_ERR_NO_MEMORY;
    }
    if (got.cert.pki_cert_t_len > 0) std::strncpy(copy, got.cert.pki_cert_t_val, got.cert.pki_cert_t_len);
    cert->length = static_cast<int32_t>(got.cert.pki_cert_t_len);
    cert->cert = copy;
    cert->number = got.number;
    releaseReply(&res);
    return 0;
}

extern "C" int isPrimaryFCS(_CONX_DESCRIPTOR* handle, uint32_t* role) {
    return mpsWord(handle, MPS_IS_PRIMARY_FCS, role);
}

extern "C" int getMpsState(_CONX_DESCRIPTOR* handle, uint32_t* state) {
    return mpsWord(handle, MPS_GET_STATE, state);
}

extern "C" int getSecVersionStamp(_CONX_DESCRIPTOR* handle, char stamp[128]) {
    if (stamp == nullptr) return SWC_ERR_BAD_ARGUMENT;
    mps_req_arg req;
    startRequest(&req, MPS_GET_VERSION_STAMP);
    mps_result res;
    int rc = mpsRequest(handle, &req, &res, MPS_GET_VERSION_STAMP);
    if (rc != 0) return rc;
    // strncpy pads with zeros up to 128, so the caller's array must really have 128 bytes however
    // short the stamp is.
    std::strncpy(stamp, res.resp.mps_resp_arg_u.stamp, 128);
    releaseReply(&res);
    return 0;
}

extern "C" int getSecDBStatus(_CONX_DESCRIPTOR* handle, int32_t status[2]) {
    if (status == nullptr) return SWC_ERR_BAD_ARGUMENT;
    mps_req_arg req;
    startRequest(&req, MPS_GET_DB_STATUS);
    mps_result res;
    int rc = mpsRequest(handle, &req, &res, MPS_GET_DB_STATUS);
    if (rc != 0) return rc;
    status[0] = res.resp.mps_resp_arg_u.db_status.v1;
    status[1] = res.resp.mps_resp_arg_u.db_status.v2;
    releaseReply(&res);
    return 0;
}

extern "C" int startMpsChange(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_START_CHANGE); }
extern "C" int endMpsChange(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_END_CHANGE); }
extern "C" int validateMpsChange(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_VALIDATE_CHANGE); }
extern "C" int commitMpsChange(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_COMMIT_CHANGE); }
extern "C" int abortMpsChange(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_ABORT_CHANGE); }
extern "C" int activateMpsChange(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_ACTIVATE_CHANGE); }
extern "C" int secVersionReset(_CONX_DESCRIPTOR* h) { return mpsBare(h, MPS_VERSION_RESET); }

extern "C" int createPolicy(_CONX_DESCRIPTOR* handle, char const* name, int, char const* members) {
    // Refused here because policyCall takes null members as a command without a member list, which
    // is what deletePolicy needs.
    if (members == nullptr) return SWC_ERR_BAD_ARGUMENT;
    return policyCall(handle, MPS_CREATE_POLICY, name, members);
}

extern "C" int deletePolicy(_CONX_DESCRIPTOR* handle, char const* name) {
    return policyCall(handle, MPS_DELETE_POLICY, name, nullptr);
}

extern "C" int addPolicyMembers(_CONX_DESCRIPTOR* handle, char const* name, int, char const* members) {
    if (members == nullptr) return SWC_ERR_BAD_ARGUMENT;
    return policyCall(handle, MPS_ADD_POLICY_MEMBERS, name, members);
}

extern "C" int removePolicyMembers(_CONX_DESCRIPTOR* handle, char const* name, int, char const* members) {
    if (members == nullptr) return SWC_ERR_BAD_ARGUMENT;
    return policyCall(handle, MPS_REMOVE_POLICY_MEMBERS, name, members);
}

extern "C" int getPolicySet(_CONX_DESCRIPTOR* handle, char** policies, uint32_t selector) {
    if (handle == nullptr || policies == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *policies = nullptr;
    mps_req_arg req;
    startRequest(&req, MPS_GET_POLICY_SET);
    req.mps_req_arg_u.plcy_set = selector;
    mps_result res;
    int rc = mpsRequest(handle, &req, &res, MPS_GET_POLICY_SET);
    if (rc != 0) return rc;
    mps_plcy_t const& got = res.resp.mps_resp_arg_u.plcy;
    // An empty list is a failure with a code of its own, and *policies stays null.
    if (got.members.members_len == 0) {
        releaseReply(&res);
        return ERR_NO_POLICY_LIST;
    }
    // secParseSwitchResult replaces bytes one for one and adds a NUL, hence the length plus one.
    char* block = static_cast<char*>(tnxlibMemAlloc(1, got.members.members_len + 1));
    if (block == nullptr) {
        releaseReply(&res);
        return SWC_ERR_NO_MEMORY;
    }
    secParseSwitchResult(got.members.members_val, block, static_cast<int>(got.members.members_len));
    releaseReply(&res);
    *policies = block;
    return 0;
}

// Rewrites pairs of NUL-terminated texts, name then members, as one text of "name;members|" pieces
// and returns the number of pairs. The 8 bytes "A", NUL, "x", NUL, "B", NUL, "y", NUL become
// "A;x|B;y|" and give 2. target needs length + 1 bytes; length 0 gives an empty text and 0.
extern "C" int secParseSwitchResult(char const* source, char* target, int length) {
    if (source == nullptr || target == nullptr || length < 0) return -1;
    int policies = 0;
    bool inName = true;
    for (int i = 0; i < length; ++i) {
        char c = source[i];
        if (c != '\0') {
            target[i] = c;
        } else if (inName) {
            target[i] = ';';
            inName = false;
        } else {
            target[i] = '|';
            inName = true;
            ++policies;
        }
    }
    target[length] = '\0';
    // inName is still false when the last name's members were not terminated. That gives -1
    // although target is already written: "A", NUL, "x" leaves "A;x" there.
    return inName ? policies : -1;
}

extern "C" int changeFCSAdminPassword(_CONX_DESCRIPTOR* handle, SecAccount* first, SecAccount* second) {
    return changePassword(handle, first, second, MPS_CHANGE_FCS_ADMIN_PASSWORD);
}

extern "C" int changeNonFCSPassword(_CONX_DESCRIPTOR* handle, SecAccount* first, SecAccount* second) {
    return changePassword(handle, first, second, MPS_CHANGE_NON_FCS_PASSWORD);
}

// ---- pass-through call -------------------------------------------------------------

extern "C" int setSwitchPasswdNG(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* text) {
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr || text == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    std::vector<char> copy;
    if (!copyText(text, true, copy)) return -2;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_SET_SWITCH_PASSWD);
    req.fc_ng2_req_arg_u.pwd.kind = 2;
    req.fc_ng2_req_arg_u.pwd.text.text_len = static_cast<u_int>(copy.size());
    req.fc_ng2_req_arg_u.pwd.text.text_val = copy.data();
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, 0, &req, &ans);
    // Overwritten before the code is looked at, so that the copy is cleared after a failure too.
    wipe(copy.data(), copy.size());
    if (rc != 0) return rc;
    // The switch's result is taken before releaseAnswer zeroes the answer.
    rc = ans.fc_ng2_res_arg_u.result;
    releaseAnswer(&ans);
    return rc;
}
