/*
 * Reads the error, support, FRU and port logs of a switch into records and applies attribute
 * writes to the log objects. Each BuildObject checks that the identifier leads back to this very
 * object, works out the switch from the parent and calls fetch. That goes through GetSwitchLog,
 * which sends the request under a tag and waits for the answer on the asynchronous-response
 * receiver. The text is then copied with the other strings into one block that is handed to the
 * caller. File name and start time set through AddAttribute stay in the log object and take effect
 * at the next BuildObject.
 */
#include "zelt/objects/SwitchLogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/CallWindow.h"
#include "foundation/sdd.h"
#include "rpc/ARPMngr.h"
#include "rpc/ARPSettings.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/AsyncRequestTags.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_OBJ = -13;
const int ERR_INVALID_ATTR = -34;
const int ERR_INVALID_SESSION = -222;
// A result of ARPMngr::callerWait, which GetSwitchLog turns into ERR_LOG_FILE_NOT_ACCESSABLE.
const int ARP_FILE_ERROR = -10;

const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_SUPPORT_LOG = 112;
const unsigned short TYPE_ERROR_LOG = 113;
const unsigned short TYPE_PORT_LOG = 114;
const unsigned short TYPE_FRU_LOG = 115;
const unsigned short PORT_TYPE_N = 324;
const unsigned short PORT_TYPE_NL = 325;
// Length at which SwitchSupportLog::assemble expects a further piece of the report to follow.
const int SUPPORT_PIECE = 31999;

// A record of the log classes: the fixed part and its texts in one block.
struct LogBlock {
    kvr::RecordBlock block;
    size_t fixed = 0;
    std::vector<std::pair<size_t, std::string>> texts;
    // Only reserves room and remembers the text; the copy is made by allocate, so every add must
    // come before it. The returned index is for text(), which gives a usable pointer only after
    // allocate has succeeded.
    size_t add(std::string const& text) {
        size_t at = block.reserve(text.size() + 1);
        texts.push_back({at, text});
        return texts.size() - 1;
    }
    bool allocate() {
        if (!block.allocate()) return false;
        for (auto const& t : texts) std::memcpy(block.at<char>(t.first), t.second.c_str(), t.second.size() + 1);
        return true;
    }
    char* text(size_t i) { return block.at<char>(texts[i].first); }
};

// The log text up to its first NUL.
std::string dataText(unsigned char const* data, int length) {
    if (data == nullptr || length <= 0) return std::string();
    char const* p = reinterpret_cast<char const*>(data);
    return std::string(p, strnlen(p, static_cast<size_t>(length)));
}

template <class R>
void head(R* r, unsigned short type, std::string const& id, std::string const& owner, uint32_t session) {
    r->objType = type;
    kvr::setOid(r->oid, id, session);
    kvr::setOid(r->Owner, owner, session);
}

}  // namespace

// The parent is kept by its identifier and not by pointer, so GetParent looks it up afresh at each
// use and a parent that has left the session shows as null.
SwitchLog::SwitchLog(Session* session, sdd* parent)
    : LogSanElement(session), fileLength_(0), parentOid_(objmodel::textAttr(parent, "OID")) {
    std::memset(fileName_, 0, sizeof fileName_);
}

sdd* SwitchLog::GetParent() {
    if (parentOid_.empty()) return nullptr;
    std::string key = parentOid_;
    return FindObject(key);
}

// Null clears the name. An empty name, or one of FILE_NAME_ROOM characters or more, is refused and
// the earlier name stays. The stored length counts the closing NUL: "a.txt" gives 6.
int SwitchLog::setFileName(void* value) {
    if (value == nullptr) {
        std::memset(fileName_, 0, sizeof fileName_);
        fileLength_ = 0;
        return 0;
    }
    char const* text = static_cast<char const*>(value);
    size_t length = strnlen(text, FILE_NAME_ROOM);
    if (length == 0 || length >= FILE_NAME_ROOM) return ERR_INVALID_PARAMETER;
    std::memset(fileName_, 0, sizeof fileName_);
    std::memcpy(fileName_, text, length);
    fileLength_ = static_cast<int32_t>(length + 1);
    return 0;
}

// Accepts an object only if it carries a SwitchLog whose parent is still in the session and has a
// level object of its own. *log can be set even when the result is an error, so callers have to
// test the result as well.
int SwitchLog::checkObject(sdd* object, SwitchLog** log) {
    *log = object == nullptr ? nullptr : dynamic_cast<SwitchLog*>(object->getVerObj());
    sdd* parent = *log == nullptr ? nullptr : (*log)->GetParent();
    if (parent == nullptr || parent->getVerObj() == nullptr)
        return ERR_INVALID_PARAMETER;
    return 0;
}

// Kind 0 is the error log, 1 the port log, 2 the FRU log and 3 the support report. A result of 0
// can come with null *data when there is no text to hand over; otherwise the caller frees *data.
// The result 1 is a plain wait result that fetch translates.
int SwitchLog::GetSwitchLog(Session* session, OID_t* switchOid, int kind, int port, unsigned long since,
                            unsigned long const& fourth, std::string& stamp, unsigned char** data, int* length,
                            char const* file) {
    *data = nullptr;
    *length = 0;
    // Tries the file before the switch is asked, so that an unusable path is reported without
    // waiting for a log. Mode "w" creates the file or empties an existing one already at this
    // point.
    if (file != nullptr) {
        FILE* f = std::fopen(file, "w");
        if (f == nullptr) return ERR_LOG_FILE_NOT_ACCESSABLE;
        std::fclose(f);
    }
    if (session == nullptr) return ERR_INVALID_SESSION;
    if (ARPMngr::instance() == nullptr) return ERR_NO_ARP;
    if (switchOid == nullptr || switchOid->oid[0] == '\0') return ERR_INVALID_PARAMETER;
    std::string id = kvr::oidText(*switchOid);
    sdd* sw = FindObject(id);
    if (sw == nullptr) return ERR_INVALID_PARAMETER;
    unsigned short type = 0;
    if (!sw->get("ObjType", &type) || type != TYPE_SWITCH) return ERR_INVALID_OBJ;
    void* handle = nullptr;
    int rc = GetCnxHdl(sw, &handle);
    if (rc != 0) return rc;
    unsigned char wwn[8] = {0};
    // The identifier has four characters of type before the WWN digits: byte 0 comes from
    // characters 4 and 5, byte 7 from 18 and 19. Bytes beyond the end of a short identifier stay
    // 0.
    for (int i = 0; i < 8; ++i) {
        size_t at = 4 + 2 * static_cast<size_t>(i);
        if (at < id.size()) wwn[i] = static_cast<unsigned char>(unHex(id.c_str() + at, 2));
    }

    // The request and the wait for the log (up to the support report's ten
    // minutes) run with the caller's session lock given up, as a switch call
    // does: nothing below touches the session's objects.
    callwindow::Window unlocked;
    // Declared after the window, so it is destroyed first: the tag is given up before the window
    // closes.
    asynctags::Held tag;
    if (tag.tag() == 0) return asynctags::ERR_NO_FREE_TAG;
    // Announced before the request goes out, since the answer can arrive before the sending call
    // has returned.
    ARPMngr::expectResponse(tag.tag());
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    if (kind == 3) {
        char* reply = nullptr;
        rc = tctGet(h, wwn, "supportshow", static_cast<int>(tag.tag()), &reply);
        // This direct reply is not used; the report itself arrives through the receiver under the
        // tag.
        if (reply != nullptr) freeMemoryObject(reply);
    } else {
        rc = logGet(h, wwn, kind, port, static_cast<uint32_t>(since), static_cast<uint32_t>(fourth),
                    static_cast<int>(tag.tag()));
    }
    // Only this result leads to the wait. A plain 0 ends here as a success without text, and other
    // codes are translated.
    if (rc != static_cast<int>(ORV_ANSWER_FOLLOWS)) {
        if (rc != 0) tag.answerMayFollow();  // the switch may have taken the request all the same
        return rc == 0 ? 0 : errTranslation(rc);
    }

    char* got = nullptr;
    uint32_t size = 0;
    int wait = ARPMngr::callerWait(tag.tag(), &got, &size, file,
                                   kind == 3 ? ARPSettings::supportDumpWaitSeconds() : ARPSettings::callerWaitSeconds());
    // After a wait that failed, an answer may still arrive under this tag. Results 0 and 2 are the
    // settled ones and need no such mark.
    if (wait != 0 && wait != 2) tag.answerMayFollow();
    if (wait == 1) return 1;
    if (wait == 2) return 0;
    if (wait == ARP_FILE_ERROR) return ERR_LOG_FILE_NOT_ACCESSABLE;
    if (wait != 0) return ERR_ARP_REQUEST_TIMEOUT;  // nothing arrived, or nothing usable
    // The receiver's block holds a spare zero byte after the text.
    *data = reinterpret_cast<unsigned char*>(got);
    *length = static_cast<int>(size) + 1;
    if (got != nullptr) got[size] = '\0';
    // The other kinds leave the stamp as the caller passed it.
    if (kind == 0) stamp = "N/A";
    if (kind == 1) stamp = PortLog::lastTimeStamp(got, *length);
    return 0;
}

int SwitchLog::fetch(std::string const& sw, int kind, int port, uint32_t since, std::string& stamp,
                     std::string& text) {
    OID_t swOid;
    kvr::setOid(swOid, sw, GetSessionID());
    unsigned char* data = nullptr;
    int length = 0;
    // Narrowed to 32 bits in GetSwitchLog, this reaches logGet as 0xFFFFFFFF.
    unsigned long fourth = static_cast<unsigned long>(-1);
    int rc = GetSwitchLog(GetSession(), &swOid, kind, port, since, fourth, stamp, &data, &length, fileName());
    // No data has been handed over in this case, so nothing needs freeing. Other failures pass
    // through below with null data, which gives an empty text.
    if (rc == 1) return ERR_LOG_FILE_NOT_ACCESSABLE;
    // A support report holds several NUL-separated pieces, and dataText would stop after the
    // first.
    text = kind == 3 ? SwitchSupportLog::assemble(reinterpret_cast<char const*>(data), length) : dataText(data, length);
    std::free(data);
    return rc;
}

// Texts of up to 12 characters have no stamp, and those of 13 to 101 give their first 12. For
// longer ones the 100 characters before the last one are searched, and the 12 after the first
// newline found there are the stamp. With 300 characters the search covers positions 199 to 298; a
// newline at 239 gives 240 to 251. A newline among the last 12 searched gives fewer.
std::string PortLog::lastTimeStamp(char const* text, int length) {
    if (text == nullptr) return "N/A";
    size_t l = strnlen(text, length > 0 ? static_cast<size_t>(length) : 0);
    if (l <= 12) return "N/A";
    if (l <= 101) return std::string(text, 12);
    std::string region(text + l - 101, 100);
    size_t newline = region.find('\n');
    if (newline == std::string::npos) return "N/A";
    return region.substr(newline + 1, 12);
}

// Joins the NUL-separated pieces of a report. Pieces of 31999, 31999 and 500 characters give one
// text of 64498: the second is full, so the loop goes on, and the third is shorter and ends it. A
// first piece above 31999 is returned alone, while a shorter one still lets the loop look for a
// second.
std::string SwitchSupportLog::assemble(char const* data, int length) {
    if (data == nullptr || length <= 0) return std::string();
    size_t total = static_cast<size_t>(length);
    size_t first = strnlen(data, total);
    std::string out(data, first);
    if (first > static_cast<size_t>(SUPPORT_PIECE)) return out;
    size_t at = first + 1;
    // The last byte is the NUL added by GetSwitchLog, so a position on it means that no piece is
    // left.
    while (at + 1 < total) {
        size_t piece = strnlen(data + at, total - at);
        if (piece == 0) break;
        out.append(data + at, piece);
        if (piece <= static_cast<size_t>(SUPPORT_PIECE - 1)) break;
        at += piece + 1;
    }
    return out;
}

// ---- the records ------------------------------------------------------------

int SwitchErrorLog::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    SwitchLog* self = nullptr;
    // An identifier that belongs to another log object is refused, since the file name and start
    // time used below are this object's own.
    if (checkObject(FindObject(id), &self) != 0 || self != this) return ERR_INVALID_PARAMETER;
    sdd* sw = GetParent();
    std::string owner = objmodel::textAttr(sw, "OID");
    if (FindObject(owner) == nullptr) return ERR_INVALID_PARAMETER;
    std::string stamp, text;
    int rc = fetch(owner, 0, 0, since_, stamp, text);
    if (rc != 0) return rc;  // a failed fetch is reported, not shown as an empty log

    uint32_t level = 0;
    void* handle = nullptr;
    void const* wwn = sw->get("WWN");
    // The save level is an extra: when the connection, the WWN or the call fails, the record is
    // still built with level 0.
    if (GetCnxHdl(sw, &handle) == 0 && wwn != nullptr) {
        unsigned char bytes[8];
        std::memcpy(bytes, wwn, 8);
        LogLevelInfo* info = nullptr;
        if (getLogLevel(static_cast<_CONX_DESCRIPTOR*>(handle), bytes, &info) == 0 && info != nullptr)
            level = static_cast<uint32_t>(info->level);
        if (info != nullptr) freeMemoryObject(info);
    }
    LogBlock b;
    b.fixed = b.block.reserve(sizeof(ObjTypeSwitchErrorLog));
    // Missing file names become empty strings, so the record's text pointers are set in either
    // case.
    size_t s = b.add(stamp), t = b.add(text), f = b.add(fileName() != nullptr ? fileName() : "");
    if (!b.allocate()) return ERR_NO_MEMORY;
    ObjTypeSwitchErrorLog* r = b.block.at<ObjTypeSwitchErrorLog>(b.fixed);
    head(r, TYPE_ERROR_LOG, id, owner, GetSessionID());
    r->SwitchErrorLogLogTimeSince = since_;
    r->SaveLevel = level;
    r->LastTimeStamp = b.text(s);
    r->LogData = b.text(t);
    r->SwitchErrorLogFileName = b.text(f);
    *out = static_cast<ObjTypeGeneric*>(b.block.release());
    return 0;
}

int SwitchSupportLog::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    SwitchLog* self = nullptr;
    if (checkObject(FindObject(id), &self) != 0 || self != this) return ERR_INVALID_PARAMETER;
    std::string owner = objmodel::textAttr(GetParent(), "OID");
    std::string stamp, text;
    // The support report takes no start time, and its record has no stamp field, so the stamp is
    // dropped.
    int rc = fetch(owner, 3, 0, 0, stamp, text);
    if (rc != 0) return rc;
    LogBlock b;
    b.fixed = b.block.reserve(sizeof(ObjTypeSwitchSupportLog));
    size_t t = b.add(text), f = b.add(fileName() != nullptr ? fileName() : "");
    if (!b.allocate()) return ERR_NO_MEMORY;
    ObjTypeSwitchSupportLog* r = b.block.at<ObjTypeSwitchSupportLog>(b.fixed);
    head(r, TYPE_SUPPORT_LOG, id, owner, GetSessionID());
    r->LogData = b.text(t);
    r->SwitchSupportLogFileName = b.text(f);
    *out = static_cast<ObjTypeGeneric*>(b.block.release());
    return 0;
}

int FRULog::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    SwitchLog* self = nullptr;
    if (checkObject(FindObject(id), &self) != 0 || self != this) return ERR_INVALID_PARAMETER;
    std::string owner = objmodel::textAttr(GetParent(), "OID");
    // The log's parent is a part of the switch, not the switch itself. The request goes to the
    // first member of the parent's "setParent", while the record's Owner remains the parent.
    std::string sw = objmodel::firstSetMember(GetParent(), "setParent");
    if (sw.empty()) return ERR_INVALID_PARAMETER;
    std::string stamp, text;
    int rc = fetch(sw, 2, 0, 0, stamp, text);
    if (rc != 0) return rc;
    LogBlock b;
    b.fixed = b.block.reserve(sizeof(ObjTypeFRULog));
    size_t t = b.add(text), f = b.add(fileName() != nullptr ? fileName() : "");
    if (!b.allocate()) return ERR_NO_MEMORY;
    ObjTypeFRULog* r = b.block.at<ObjTypeFRULog>(b.fixed);
    head(r, TYPE_FRU_LOG, id, owner, GetSessionID());
    r->LogData = b.text(t);
    r->FRULogFileName = b.text(f);
    *out = static_cast<ObjTypeGeneric*>(b.block.release());
    return 0;
}

int PortLog::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    SwitchLog* self = nullptr;
    if (checkObject(FindObject(id), &self) != 0 || self != this) return ERR_INVALID_PARAMETER;
    sdd* port = GetParent();
    std::string owner = objmodel::textAttr(port, "OID");
    unsigned short portType = 0;
    // Ports of these two types have no log record. A port without a "PortType" passes this test.
    if (port->get("PortType", &portType) && (portType == PORT_TYPE_N || portType == PORT_TYPE_NL))
        return ERR_INVALID_PARAMETER;
    // The switch is two steps up: from the port to its module, then from the module to the switch.
    // If either link is missing, no request is sent.
    std::string moduleText = objmodel::firstSetMember(port, "setParent");
    sdd* module = moduleText.empty() ? nullptr : FindObject(moduleText);
    std::string sw = objmodel::firstSetMember(module, "setParent");
    if (sw.empty()) return ERR_INVALID_PARAMETER;
    Port* level = dynamic_cast<Port*>(port->getVerObj());
    // The low 16 bits of the port's index select the port on the switch; 0 is used when the
    // parent's level object is not a Port.
    int index = level != nullptr ? (level->GetPortIndex() & 0xFFFF) : 0;
    std::string stamp, text;
    int rc = fetch(sw, 1, index, since_, stamp, text);
    if (rc < 0) return rc;
    LogBlock b;
    b.fixed = b.block.reserve(sizeof(ObjTypePortLog));
    size_t s = b.add(stamp), t = b.add(text), f = b.add(fileName() != nullptr ? fileName() : "");
    if (!b.allocate()) return ERR_NO_MEMORY;
    ObjTypePortLog* r = b.block.at<ObjTypePortLog>(b.fixed);
    head(r, TYPE_PORT_LOG, id, owner, GetSessionID());
    r->PortLogLogTimeSince = since_;
    r->LastTimeStamp = b.text(s);
    r->LogData = b.text(t);
    r->PortLogFileName = b.text(f);
    *out = static_cast<ObjTypeGeneric*>(b.block.release());
    return 0;
}

// ---- attributes ------------------------------------------------------------------

int SwitchErrorLog::AddAttribute(sdd* object, unsigned long tag, void* value) {
    SwitchLog* base = nullptr;
    int rc = checkObject(object, &base);
    SwitchErrorLog* log = dynamic_cast<SwitchErrorLog*>(base);
    if (rc != 0 || log == nullptr) return ERR_INVALID_PARAMETER;
    sdd* sw = log->GetParent();
    void* handle = nullptr;
    // Connection and WWN are required for every tag, so even a file name or start time, which are
    // only stored here, is refused without them.
    rc = GetCnxHdl(sw, &handle);
    if (rc != 0) return rc;
    void const* wwn = sw->get("WWN");
    if (wwn == nullptr) return ERR_INVALID_PARAMETER;
    unsigned char bytes[8];
    std::memcpy(bytes, wwn, 8);
    // For the start time and the save level the pointer value is itself the number. The clear
    // request below instead points to a short.
    intptr_t number = reinterpret_cast<intptr_t>(value);
    switch (tag) {
        case TAG_FILE_NAME:
            return log->setFileName(value);
        case TAG_LOG_TIME_SINCE:
            // The number is judged as a signed 32-bit value, so 0x80000000 and above count as
            // negative and are refused.
            if (static_cast<int32_t>(number) < 0) return ERR_INVALID_PARAMETER;
            log->since_ = static_cast<uint32_t>(number);
            return 0;
        case TAG_SAVE_LEVEL: {
            int32_t level = static_cast<int32_t>(number);
            if (level < 1 || level > 5) return ERR_INVALID_PARAMETER;
            // The level is not kept in the log object; BuildObject reads it back from the switch.
            rc = setLogLevel(static_cast<_CONX_DESCRIPTOR*>(handle), bytes, 1, level);
            return rc == 0 ? 0 : errTranslation(rc);
        }
        case TAG_CLEAR_ERROR_LOG:
            // Clearing needs an explicit 1; a null pointer or another number is refused before the
            // switch is contacted.
            if (value == nullptr || *static_cast<short*>(value) != 1) return ERR_INVALID_PARAMETER;
            rc = setLogLevel(static_cast<_CONX_DESCRIPTOR*>(handle), bytes, 2, 0);
            return rc == 0 ? 0 : errTranslation(rc);
        default:
            return ERR_INVALID_ATTR;
    }
}

int SwitchSupportLog::AddAttribute(sdd* object, unsigned long tag, void* value) {
    SwitchLog* log = nullptr;
    if (checkObject(object, &log) != 0 || dynamic_cast<SwitchSupportLog*>(log) == nullptr) return ERR_INVALID_PARAMETER;
    // The file name is the one attribute of this log; it is only stored, and the switch is not
    // contacted.
    return tag == TAG_FILE_NAME ? log->setFileName(value) : ERR_INVALID_ATTR;
}

int FRULog::AddAttribute(sdd* object, unsigned long tag, void* value) {
    SwitchLog* log = nullptr;
    if (checkObject(object, &log) != 0 || dynamic_cast<FRULog*>(log) == nullptr) return ERR_INVALID_PARAMETER;
    return tag == TAG_FILE_NAME ? log->setFileName(value) : ERR_INVALID_ATTR;
}

int PortLog::AddAttribute(sdd* object, unsigned long tag, void* value) {
    SwitchLog* base = nullptr;
    PortLog* log = checkObject(object, &base) == 0 ? dynamic_cast<PortLog*>(base) : nullptr;
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    if (tag == TAG_FILE_NAME) return log->setFileName(value);
    if (tag != TAG_LOG_TIME_SINCE) return ERR_INVALID_ATTR;
    // As in the error log, the pointer value is the number itself. It is kept until the next
    // BuildObject passes it to the switch.
    int32_t number = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
    if (number < 0) return ERR_INVALID_PARAMETER;
    log->since_ = static_cast<uint32_t>(number);
    return 0;
}
