#include "zelt/admin/CfgManager.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "connection/InstanceHolder.h"
#include "foundation/ApiTrace.h"
#include "foundation/CallWindow.h"
#include "switchcalls/TransferCalls.h"
#include "zelt/admin/KtManager.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

char const* const kSource = "orvaneacc/zelt/cfgMngr";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NOT_FOUND = -21;
const int ERR_NOT_SUPPORTED = -36;
const int ERR_UPLOAD = -42;
const int ERR_DOWNLOAD = -43;
const int ERR_CFG_NON_DOWNLOADABLE = -50;
const int ERR_API_NOT_INITIALIZED = -98;
const int SUCCESS_REBOOTING = 100;
const int FAIL_REBOOT = 101;

const int UPLOAD_CONFIGURATION = 0;
const int UPLOAD_KEY_LISTS = 4;
const int DOWNLOAD_ONLINE = 2;
const int DOWNLOAD_REBOOT = 3;
const size_t KEY_TOKEN_MAX = 255;

char const* const ONLINE_HEADER = "[online]";
char const* const NON_SUPPORTED_HEADER = "[non-supported]";

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The white-space separated tokens of a text, from position 'from' on.
std::vector<std::string> tokens(char const* text, size_t from = 0) {
    std::vector<std::string> out;
    size_t n = std::strlen(text);
    size_t i = from;
    while (i < n) {
        while (i < n && blank(text[i])) ++i;
        size_t start = i;
        while (i < n && !blank(text[i])) ++i;
        if (i > start) out.emplace_back(text + start, i - start);
    }
    return out;
}

// The key of a token of a download text: of its first 255 characters, the
// first run of characters other than ":" (empty when there is none).
std::string keyOf(std::string const& token) {
    std::string head = token.substr(0, KEY_TOKEN_MAX);
    size_t start = head.find_first_not_of(':');
    if (start == std::string::npos) return std::string();
    size_t end = head.find(':', start);
    return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool contains(std::string const& key, std::string const& fragment) { return key.find(fragment) != std::string::npos; }

// A text the caller frees with orvFreeObject; null when no memory is left.
char* handOut(char const* text, size_t length) {
    if (length >= static_cast<size_t>(INT32_MAX)) return nullptr;
    char* block = static_cast<char*>(orvLibMemAlloc(static_cast<int>(length + 1)));
    if (block == nullptr) return nullptr;
    std::memcpy(block, text, length);
    block[length] = '\0';
    return block;
}

_CONX_DESCRIPTOR* conxOf(void* conx) { return static_cast<_CONX_DESCRIPTOR*>(conx); }

// The code of a failed transfer; a switch's own refusal code is kept in
// the trace.
int transferFailed(int rc, bool download) {
    if (rc > 0)
        zelt::apiTrace(zelt::CAT_EXT_API, download ? "Download refused: " : "Upload refused: ", "CfgManager",
                       kSource, 0, [rc] { return "switch code " + std::to_string(rc); });
    return transferErrTranslation(rc, download ? ERR_DOWNLOAD : ERR_UPLOAD);
}

}  // namespace

char const* const CfgManager::gExtraNonDownloadableToken =
    "D_Options.OPTIONS_POLICY\nA_Options.OPTIONS_POLICY\n"
    "D_Rsnmp.RSNMP_POLICY\nA_Rsnmp.RSNMP_POLICY\n"
    "D_Wsnmp.WSNMP_POLICY\nA_Wsnmp.WSNMP_POLICY\n"
    "D_Telnet.TELNET_POLICY\nA_Telnet.TELNET_POLICY\n"
    "D_Http.HTTP_POLICY\nA_Http.HTTP_POLICY\n"
    "D_Api.API_POLICY\nA_Api.API_POLICY\n"
    "D_Ses.SES_POLICY\nA_Ses.SES_POLICY\n"
    "D_Ms.MS_POLICY\nA_Ms.MS_POLICY\n"
    "D_Serial.SERIAL_POLICY\nA_Serial.SERIAL_POLICY\n"
    "D_Frontpanel.FRONTPANEL_POLICY\nA_Frontpanel.FRONTPANEL_POLICY\n"
    "D_Scc.SCC_POLICY\nA_Scc.SCC_POLICY\n"
    "D_Dcc.DCC_POLICY\nA_Dcc.DCC_POLICY";

// The transfer buffer of one configuration upload: the manager's shared
// buffer when no other call uses it, else a buffer of this call's own. So
// uploads of different sessions never write into one buffer at once, and no
// call waits for another session's switch transfer.
class CfgManager::BufferLease {
public:
    explicit BufferLease(CfgManager& manager) : manager_(manager), shared_(manager.m_bufferLock.try_lock()) {
        if (!shared_) own_.reset(new (std::nothrow) char[CONFIG_BUFFER_SIZE]);
    }
    ~BufferLease() {
        if (shared_) manager_.m_bufferLock.unlock();
    }
    BufferLease(BufferLease const&) = delete;
    BufferLease& operator=(BufferLease const&) = delete;
    // Null when no buffer could be had.
    char* get() const { return shared_ ? manager_.m_pBuffer : own_.get(); }

private:
    CfgManager& manager_;
    bool shared_;
    std::unique_ptr<char[]> own_;
};

ORV_INSTANCE_HOLDER(CfgManager)
void CfgManager::initCfgMgr() { holderCfgManager().create(); }
void CfgManager::dispose() { holderCfgManager().destroy(); }
CfgManager* CfgManager::instance() { return holderCfgManager().get(); }

CfgManager::CfgManager() : m_pBuffer(new char[CONFIG_BUFFER_SIZE]) {}

CfgManager::~CfgManager() { delete[] m_pBuffer; }

int CfgManager::cfgUpload(Session* session, OID_t oid, char** out) {
    if (oid.oid[0] == '\0' || out == nullptr) return ERR_INVALID_PARAMETER;
    __wwn* wwn = nullptr;
    void* conx = nullptr;
    int rc = KtManager::instance() == nullptr ? ERR_NOT_FOUND
                                              : KtManager::instance()->getSwitchWwnAndHandle(session, oid, wwn, conx);
    if (rc != 0) return rc;
    BufferLease buffer(*this);
    if (buffer.get() == nullptr) return ERR_NO_MEMORY;
    int length = 0;
    rc = uploadData(conxOf(conx), wwn->bytes, UPLOAD_CONFIGURATION, CONFIG_BUFFER_SIZE, &length, buffer.get());
    if (rc != 0) return transferFailed(rc, false);
    char* text = handOut(buffer.get(), static_cast<size_t>(length));
    if (text == nullptr) return ERR_NO_MEMORY;
    *out = text;
    return 0;
}

int CfgManager::cfgDownload(Session* session, OID_t oid, bool allowReboot, char* text) {
    if (oid.oid[0] == '\0' || text == nullptr) return ERR_INVALID_PARAMETER;
    __wwn* wwn = nullptr;
    void* conx = nullptr;
    int rc = KtManager::instance() == nullptr ? ERR_NOT_FOUND
                                              : KtManager::instance()->getSwitchWwnAndHandle(session, oid, wwn, conx);
    if (rc != 0) return rc;
    std::string copy;
    try {
        copy = text;  // the caller's text stays as it is
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    rc = stripUnchangedParameters(conx, wwn, copy);
    if (rc != 0) return rc;
    if (copy.empty()) return 0;  // nothing changed: nothing is sent
    int kind = validateData(conx, wwn, copy.c_str());
    if (kind == 2) return ERR_CFG_NON_DOWNLOADABLE;
    if (kind != 0 && kind != 1) return kind;
    if (kind == 1 && !allowReboot) return FAIL_REBOOT;
    int mode = kind == 1 ? DOWNLOAD_REBOOT : DOWNLOAD_ONLINE;
    if (copy.size() >= static_cast<size_t>(INT32_MAX)) return ERR_INVALID_PARAMETER;
    rc = downloadData(conxOf(conx), wwn->bytes, mode, static_cast<int>(copy.size()),
                      reinterpret_cast<unsigned char const*>(copy.data()));
    if (rc != 0) return transferFailed(rc, true);
    return mode == DOWNLOAD_REBOOT ? SUCCESS_REBOOTING : 0;
}

int CfgManager::stripUnchangedParameters(void* conx, __wwn* wwn, std::string& text) {
    BufferLease buffer(*this);
    if (buffer.get() == nullptr) return ERR_NO_MEMORY;
    int length = 0;
    int rc = uploadData(conxOf(conx), wwn->bytes, UPLOAD_CONFIGURATION, CONFIG_BUFFER_SIZE, &length, buffer.get());
    if (rc != 0) return transferFailed(rc, false);
    std::string kept = unchangedStripped(buffer.get(), static_cast<size_t>(length), text);
    text.swap(kept);
    return 0;
}

std::string CfgManager::unchangedStripped(char const* current, size_t length, std::string const& text) {
    // Only a whole line of the current configuration counts as unchanged: a
    // line that merely occurs inside a longer one ("a:1" in "xa:1") is sent.
    std::unordered_set<std::string> unchanged;
    size_t start = 0;
    size_t total = length;
    while (start <= total) {
        char const* nl = static_cast<char const*>(std::memchr(current + start, '\n', total - start));
        size_t end = nl == nullptr ? total : static_cast<size_t>(nl - current);
        unchanged.emplace(current + start, end - start);
        start = end + 1;
    }

    std::string kept;
    size_t i = 0;
    size_t n = text.size();
    while (i < n) {
        while (i < n && blank(text[i])) ++i;  // blank lines and leading white space vanish
        if (i >= n) break;
        size_t end = text.find('\n', i);
        if (end == std::string::npos) end = n;
        std::string line = text.substr(i, end - i);  // trailing blanks stay part of the line
        i = end + 1;
        if (line[0] == '[') continue;  // section headers are never sent
        if (unchanged.count(line) != 0) continue;
        kept += line;
        kept += '\n';
    }
    if (kept.size() > n) kept.resize(n);
    return kept;
}

int CfgManager::uploadKeyLists(void* conx, __wwn* wwn, char* buffer) {
    int length = 0;
    int rc = uploadData(conxOf(conx), wwn->bytes, UPLOAD_KEY_LISTS, KEY_LIST_BUFFER_SIZE, &length, buffer);
    if (rc != 0) return transferFailed(rc, false);
    buffer[length] = '\0';
    return 0;
}

int CfgManager::validateData(void* conx, __wwn* wwn, char const* text) {
    char lists[KEY_LIST_BUFFER_SIZE];
    int rc = uploadKeyLists(conx, wwn, lists);
    if (rc != 0) return rc;
    return classifyKeys(lists, text);
}

int CfgManager::classifyKeys(char const* keyLists, char const* text) {
    std::vector<std::string> listTokens = tokens(keyLists);
    std::vector<std::string> keys;
    for (std::string const& token : tokens(text)) keys.push_back(keyOf(token));
    // Every key is checked for being non-downloadable before any for needing
    // a reboot: a non-downloadable key anywhere wins.
    for (std::string const& key : keys)
        if (!key.empty() && nonDownloadable(key, listTokens) != 0) return 2;
    for (std::string const& key : keys)
        if (!key.empty() && notOnline(key, listTokens) != 0) return 1;
    return 0;
}

int CfgManager::nonDownloadable(std::string const& key, std::vector<std::string> const& lists) {
    for (std::string const& builtIn : tokens(gExtraNonDownloadableToken))
        if (contains(key, builtIn)) return 2;
    bool online = false;
    for (std::string const& token : lists) {
        if (token == ONLINE_HEADER) online = true;
        if (token == NON_SUPPORTED_HEADER) online = false;
        if (!online && contains(key, token)) return 2;
    }
    return 0;
}

int CfgManager::notOnline(std::string const& key, std::vector<std::string> const& lists) {
    bool online = false;
    for (std::string const& token : lists) {
        if (token == ONLINE_HEADER) online = true;
        if (token == NON_SUPPORTED_HEADER) online = false;
        if (online && contains(key, token)) return 0;
    }
    return 1;
}

int CfgManager::containsNonDownloadableKey(char const* key, char const* keyLists) {
    if (key == nullptr || keyLists == nullptr) return 0;
    return nonDownloadable(key, tokens(keyLists));
}

int CfgManager::containsOnlineKey(char const* key, char const* keyLists) {
    if (key == nullptr) return 0;
    return notOnline(key, tokens(keyLists == nullptr ? "" : keyLists));
}

int CfgManager::cfgRootToken(Session* session, OID_t oid, unsigned short listType, char** out) {
    if (oid.oid[0] == '\0' || out == nullptr) return ERR_INVALID_PARAMETER;
    if (listType != 1 && listType != 2) return ERR_INVALID_PARAMETER;
    __wwn* wwn = nullptr;
    void* conx = nullptr;
    int rc = KtManager::instance() == nullptr ? ERR_NOT_FOUND
                                              : KtManager::instance()->getSwitchWwnAndHandle(session, oid, wwn, conx);
    if (rc != 0) return rc;
    char lists[KEY_LIST_BUFFER_SIZE];
    rc = uploadKeyLists(conx, wwn, lists);
    if (rc != 0) return rc;
    std::string result;
    if (!keyListSection(lists, listType, result)) return ERR_NOT_SUPPORTED;
    char* text = handOut(result.data(), result.size());
    if (text == nullptr) return ERR_NO_MEMORY;
    *out = text;
    return 0;
}

bool CfgManager::keyListSection(char const* keyLists, unsigned short listType, std::string& result) {
    result.clear();
    char const* header = listType == 1 ? ONLINE_HEADER : NON_SUPPORTED_HEADER;
    char const* at = std::strstr(keyLists, header);
    if (at == nullptr) return false;
    std::vector<std::string> section = tokens(keyLists, static_cast<size_t>(at - keyLists));
    // The first token is the header itself; the section runs to the next one.
    for (size_t i = 1; i < section.size(); ++i) {
        if (section[i] == ONLINE_HEADER || section[i] == NON_SUPPORTED_HEADER) break;
        result += section[i];
        result += '\n';
    }
    if (listType == 2) {
        result += gExtraNonDownloadableToken;
        result += '\n';
    }
    return true;
}

namespace {

// The shape of the three exported calls: the initialisation check, the
// shutdown guard, the arguments (a null or empty identifier and the call's
// own, judged by argumentsOk: -3 before any session is looked for), and the
// identifier's session locked for the call, its lock given up while the
// transfer borrows the connection and waits on the switch (what the call
// found of the session stays in memory meanwhile).
template <class F>
int withLockedSession(char const* name, OID_t* oid, bool argumentsOk, F&& body) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall(name, kSource, [&]() -> int {
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        if (oid == nullptr || oid->oid[0] == '\0' || !argumentsOk) return ERR_INVALID_PARAMETER;
        SessionMgr* sessions = SessionMgr::PeekSessionMgr();
        CfgManager* manager = CfgManager::instance();
        if (manager == nullptr) return ERR_API_NOT_INITIALIZED;
        // No session opened yet: no session holds the identifier.
        if (sessions == nullptr) return ERR_NOT_FOUND;
        callwindow::Allow unlockedCalls;
        SessionLock lock;
        Session* session = sessions->FindSession(oid, &lock);
        if (session == nullptr) return ERR_NOT_FOUND;
        OID_t copy = *oid;
        copy.oid[sizeof copy.oid - 1] = '\0';
        return body(*manager, session, copy);
    });
}

}  // namespace

extern "C" {

int ConfigurationUpload(OID_t* pSwitchOID, char** ppcConfig) {
    bool const argumentsOk = ppcConfig != nullptr;
    return withLockedSession("ConfigurationUpload", pSwitchOID, argumentsOk,
                             [&](CfgManager& m, Session* s, OID_t oid) { return m.cfgUpload(s, oid, ppcConfig); });
}

int ConfigurationDownload(OID_t* pSwitchOID, bool bAllowReboot, char* pcConfig) {
    bool const argumentsOk = pcConfig != nullptr;
    return withLockedSession("ConfigurationDownload", pSwitchOID, argumentsOk,
                             [&](CfgManager& m, Session* s, OID_t oid) {
                                 return m.cfgDownload(s, oid, bAllowReboot, pcConfig);
                             });
}

int ConfigurationPrefix(OID_t* pSwitchOID, unsigned short usListType, char** ppcList) {
    bool const argumentsOk = ppcList != nullptr && (usListType == 1 || usListType == 2);
    return withLockedSession("ConfigurationPrefix", pSwitchOID, argumentsOk, [&](CfgManager& m, Session* s, OID_t oid) {
        return m.cfgRootToken(s, oid, usListType, ppcList);
    });
}

}  // extern "C"
