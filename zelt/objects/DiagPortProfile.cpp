/*
 * Holds the test settings of a port, starts and stops its test on the switch, and turns the
 * switch's result lines into records. AddAttribute only stores a setting in the profile; nothing
 * reaches the switch until the enable attribute arrives with 1, which sends all stored settings
 * together, so they have to be set first. BuildObject reads the result of one port, and
 * GetObjectsByType reads those of all ports of each switch. Both pass through withService for the
 * connection, ParseDiagResultLine for the text and MakeDiagProfileRecord for the record.
 */
#include "zelt/objects/DiagPortProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <vector>

#include "discovery/ZIRE_DiagService.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "zelt/access/ObjectRetrieval.h"
#include "zelt/objects/PortElements.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_SESSION = -222;
const int ERR_GENERIC_ERROR = -1000;

const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_TESTING = ORV_OBJTYPE_DIAG_PORT_TESTING;
const unsigned short TYPE_PROFILE = ORV_OBJTYPE_DIAG_PORT_PROFILE;
const uint16_t STATE_TESTING = 1;

const unsigned long TAG_ENABLE = VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE;
const unsigned long TAG_INTERVAL = VSTLATTR_DIAG_PORT_PROFILE_INTV_SETTING;
const unsigned long TAG_ITERATIONS = VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING;
const unsigned long TAG_TIMEOUT = VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING;
const unsigned long TAG_PATTERN = VSTLATTR_DIAG_PORT_PROFILE_PATTERN_SETTING;
const unsigned long TAG_PAYLOAD = VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING;
const unsigned long TAG_SEED = VSTLATTR_DIAG_PORT_PROFILE_SEED_SETTING;

const char kLinePrefix[] = "diag.ptTest:";
const size_t kLongestLine = 1027;  // a result line as the switch writes it

// The length is bounded by the field, so an id that fills it without a NUL is still read
// correctly.
std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

void setOid(OID_t& to, std::string const& text, uint32_t sessionId) {
    // Clearing the field and copying at most its size less one keeps the id NUL-terminated; a
    // longer text is cut.
    std::memset(to.oid, 0, sizeof to.oid);
    std::memcpy(to.oid, text.data(), std::min(text.size(), sizeof to.oid - 1));
    to.sessionId = sessionId;
}

// What both the record and the attribute changes need: the profile, its
// port and the port's place on its switch.
struct Target {
    DiagPortProfile* profile = nullptr;
    sdd* port = nullptr;
    Port* portLevel = nullptr;
    unsigned char wwn[8] = {};
    // -1 stands for an unknown index. It must not reach the switch for a single port, since
    // GetObjectsByType uses that value to ask for all ports.
    int index = -1;
};

// The profile of the object with its port and the port's level object.
bool findProfile(sdd* object, Target& t) {
    if (object == nullptr) return false;
    // The cast gives null both for an object without a version object and for one of another
    // class, so one test covers both.
    t.profile = dynamic_cast<DiagPortProfile*>(object->getVerObj());
    if (t.profile == nullptr) return false;
    t.port = t.profile->GetPort();
    if (t.port == nullptr) return false;
    t.portLevel = dynamic_cast<Port*>(t.port->getVerObj());
    return t.portLevel != nullptr;
}

// The switch WWN from the port's module (the first of its "setParent") and
// the port's index.
bool findPlace(Target& t) {
    std::string moduleText;
    if (!t.port->setNext("setParent", moduleText)) return false;
    // Uses the profile and port found by findProfile, which must have succeeded before this is
    // called.
    sdd* module = t.profile->FindObject(moduleText);
    if (module == nullptr) return false;
    auto const* wwn = static_cast<unsigned char const*>(module->get("WWN"));
    if (wwn == nullptr) return false;
    std::memcpy(t.wwn, wwn, sizeof t.wwn);
    // The index may still be -1 when this returns true; callers that talk to the switch check it
    // themselves.
    t.index = t.portLevel->GetPortIndex();
    return true;
}

ZIRE_DiagPort diagPort(unsigned char const* wwn, int index) {
    ZIRE_DiagPort p;
    std::memcpy(p.wwn, wwn, sizeof p.wwn);
    p.port = index;
    return p;
}

// Runs op(service) on the session's primary RPC connection, handed back
// before returning: 0, -4 without a connection, -2, or the service's
// failure through errTrans.
template <class Op>
int withService(Session* session, Op op) {
    _CONX_DESCRIPTOR* handle = session == nullptr ? nullptr : session->GetConxHandle();
    if (handle == nullptr) return ERR_CONX_FAILED;
    BorrowedRPCConn conn(handle, true);
    if (conn.get() == nullptr) return ERR_CONX_FAILED;
    // op returns nothing, so a failed service call is known only by its exception. Exceptions
    // other than these two go on to the caller.
    try {
        ZIRE_DiagService service(*conn.get());
        op(service);
    } catch (ZIRE_DiagException const& e) {
        return static_cast<int>(DiagPortProfile::errTrans(e.getCode()));
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    return 0;
}

// One number of a result line: an optional sign and decimal digits that fit
// 32 bits, read from text[*at] up to 'end'.
bool number(char const* text, size_t end, size_t* at, int32_t* out) {
    size_t i = *at;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t first = i;
    int64_t value = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX so that the digits of -2147483648 get through; the
        // range check after the sign is applied then refuses a positive 2147483648.
        if (value > 2147483648LL) return false;
        ++i;
    }
    if (i == first) return false;
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    *out = static_cast<int32_t>(value);
    *at = i;
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

namespace diagport {

// Expects the prefix, fifteen numbers each followed by a comma, and an error word that ends at a
// blank or the end of the line. Blanks before or after a number are not skipped, so they make the
// line fail. With "diag.ptTest:5,0,100,160," as its start, a line belongs to port 5 and has start
// time 100 and end time 160.
int ParseDiagResultLine(char const* line, size_t size, DiagPortTestProfile& out) {
    if (line == nullptr) return ERR_INVALID_PARAMETER;
    // Nothing is read past size, so the line may be a slice of a longer text without a NUL of its
    // own.
    size_t const end = strnlen(line, size);
    size_t const prefix = sizeof kLinePrefix - 1;
    if (end < prefix || std::memcmp(line, kLinePrefix, prefix) != 0) return ERR_GENERIC_ERROR;
    size_t at = prefix;
    int32_t f[15];
    for (int i = 0; i < 15; ++i) {
        if (!number(line, end, &at, &f[i])) return ERR_GENERIC_ERROR;
        if (at >= end || line[at] != ',') return ERR_GENERIC_ERROR;
        ++at;
    }
    size_t word = at;
    while (at < end && !blank(line[at])) ++at;
    // The error word is required: a line that stops after the fifteenth comma is refused.
    if (at == word) return ERR_GENERIC_ERROR;
    // Filled completely before it is moved to out, so out is untouched by a refused line.
    DiagPortTestProfile p;
    p.portIndex = f[0];  // f[1] is not used
    p.startTime = f[2];
    p.endTime = f[3];
    p.curIteration = f[4];
    p.iterations = f[5];
    p.totalFail = f[6];
    // State and status keep only their low 16 bits.
    p.state = static_cast<uint16_t>(f[7]);
    p.status = static_cast<uint16_t>(f[8]);
    p.pattern = f[9];
    p.payloadSize = f[10];
    p.seed = f[11];
    p.interval = f[12];
    p.timeout = f[13];
    p.consecFail = f[14];
    p.errorWord.assign(line + word, at - word);
    out = std::move(p);
    return 0;
}

// Combines two sources: the Setting fields come from the profile and are what the next start would
// send, while the Config fields and the progress come from the line and are what the switch
// reported. The two can differ when settings were changed after a start. Returns null when memory
// runs out; otherwise the caller owns the record.
ObjTypeDiagPortProfile* MakeDiagProfileRecord(DiagPortTestProfile const& line, DiagPortProfile const& profile) {
    auto* r = static_cast<ObjTypeDiagPortProfile*>(orvLibMemAlloc(static_cast<int>(sizeof(ObjTypeDiagPortProfile))));
    if (r == nullptr) return nullptr;
    uint32_t const id = profile.GetSessionID();
    r->objType = TYPE_PROFILE;
    setOid(r->oid, profile.BuildOIDStr(), id);
    std::string owner;
    if (profile.GetPort() != nullptr) profile.GetPort()->get("OID", owner);
    setOid(r->Owner, owner, id);
    // Set to 0 even while a test runs; the State field tells whether one does.
    r->DiagEnable = 0;
    r->IntervalSetting = profile.interval();
    r->IterationSetting = profile.iterations();
    r->TimeoutSetting = profile.timeout();
    r->PatternSetting = profile.pattern();
    r->PayLoadSizeSetting = profile.payloadSize();
    r->SeedSetting = profile.seed();
    r->ConfigInterval = line.interval;
    r->ConfigIteration = line.iterations;
    r->ConfigTimeout = line.timeout;
    r->ConfigPattern = line.pattern;
    r->ConfigPayLoadSize = line.payloadSize;
    r->ConfigSeed = line.seed;
    r->StartTime = line.startTime;
    r->EndTime = line.endTime;
    r->State = line.state;
    r->Status = line.status;
    r->CurIteration = line.curIteration;
    r->TotalFail = line.totalFail;
    r->ConsecFail = line.consecFail;
    // A longer error word is cut to one byte less than the field, and length gives the bytes
    // copied.
    size_t n = std::min(line.errorWord.size(), sizeof r->ErrorCodeString.text - 1);
    std::memcpy(r->ErrorCodeString.text, line.errorWord.data(), n);
    r->ErrorCodeString.length = static_cast<uint32_t>(n);
    return r;
}

}  // namespace diagport

DiagPortProfile::DiagPortProfile(Session* session, sdd* port) : LogSanElement(session), m_port(port)
{
    std::string oid = BuildOIDStr();
    // Without a valid port there is no id, and the profile is left without an object. The
    // constructor does not attach the profile to the object it creates either; recordOfLine does
    // that with setVerObj.
    if (oid.empty()) return;
    m_object = CreateObject(TYPE_PROFILE, oid);
    if (m_object != nullptr) m_object->addSet("setParent", m_port);
}

std::string DiagPortProfile::BuildOIDStr() const
{
    if (m_port == nullptr) return std::string();
    unsigned short type = 0;
    std::string portOID;
    // The id is the profile type as four hex digits followed by the port's own id, so each port
    // has one fixed profile id. A type of 26 would give "001a" in front. Four digits are enough
    // for a 16-bit type, and head has room for them and the NUL.
    if (!m_port->get("ObjType", &type) || type != TYPE_PORT || !m_port->get("OID", portOID)) return std::string();
    char head[8];
    std::snprintf(head, sizeof head, "%04x", TYPE_PROFILE);
    return head + portOID;
}

// Maps the codes of the diagnostics service to library codes. AddAttribute also passes
// setSetting's results through here, so 0 and -3 must be expected as input besides the service's
// own codes.
long DiagPortProfile::errTrans(long code) {
    switch (code) {
    case ZIRE_DIAG_SUCCESS: return 0;
    case ZIRE_ERR_DIAG_NOT_SUPPORTED: return -73;
    case ZIRE_ERR_DIAG_INVALID_PARAMETER: return -3;
    case ZIRE_ERR_DIAG_NO_MEMORY: return -2;
    case ZIRE_ERR_DIAG_NO_RPC_CONNECTION: return -4;
    case ZIRE_ERR_DIAG_ACCESS_ERROR: return -56;
    case ZIRE_ERR_DIAG_UNKNOWN: return -1000;
    case 0xFF1101: case 0xFF1110: return -3;
    case 0xFF1102: return -2001;
    case 0xFF1104: case 0xFF110A: return -2002;
    case 0xFF1107: return -2003;
    case 0xFF110C: return -2005;
    case 0xFF1109: case 0xFF110D: return -2006;
    case 0xFF110E: return -2007;
    // Listed on their own so that they give the general error instead of going on to
    // errTranslation.
    case 0xFF1100: case 0xFF1103: case 0xFF1105: case 0xFF1106: case 0xFF1108: case 0xFF110B: case 0xFF110F:
    case 0xFF1111:
        return -1000;
    default: return errTranslation(code);
    }
}

int DiagPortProfile::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text = textOf(oid);
    Target t;
    // The order matters: findPlace uses pointers that findProfile fills in, and the index is known
    // only after findPlace.
    if (!findProfile(FindObject(text), t) || !findPlace(t) || t.index == -1) return ERR_INVALID_PARAMETER;
    ZIRE_DiagResult result;
    int rc = withService(GetSession(), [&](ZIRE_DiagService& service) {
        ZIRE_DiagPort port = diagPort(t.wwn, t.index);
        service.GetDiagResult(port, result);
    });
    if (rc != 0) return rc;
    DiagPortTestProfile line;
    // A parse failure is returned to the caller here, unlike in GetObjectsByType, which skips the
    // line and goes on.
    rc = diagport::ParseDiagResultLine(result.text.c_str(), std::min(result.text.size(), kLongestLine), line);
    if (rc != 0) return rc;
    ObjTypeDiagPortProfile* record = diagport::MakeDiagProfileRecord(line, *t.profile);
    if (record == nullptr) return ERR_NO_MEMORY;
    *out = reinterpret_cast<ObjTypeGeneric*>(record);
    return 0;
}

// Stores one setting after checking it; nothing is sent to the switch. Iterations and timeout
// depend on each other, so the order of calls counts: a timeout is taken only while iterations is
// 0. With iterations at 5, a timeout of 30 is refused with -3; setting iterations to 0 first lets
// it through.
int DiagPortProfile::setSetting(unsigned long tag, int32_t value) {
    switch (tag) {
    case TAG_INTERVAL: m_interval = value; return 0;
    case TAG_PATTERN: m_pattern = value; return 0;
    case TAG_SEED: m_seed = value; return 0;
    case TAG_ITERATIONS:
        if (value < -1) return ERR_INVALID_PARAMETER;
        // A run with iterations -1 goes without a timeout, so an earlier one is cleared.
        if (value == -1) m_timeout = 0;
        m_iterations = value;
        return 0;
    case TAG_TIMEOUT:
        if (m_iterations == 0 && value != 0) {
            m_timeout = value;
            return 0;
        }
        // With iterations at -1 the timeout is already 0, so setting it to 0 again is accepted and
        // changes nothing. Other combinations are refused.
        return m_iterations == -1 && value == 0 ? 0 : ERR_INVALID_PARAMETER;
    case TAG_PAYLOAD:
        // Both ends are allowed: 4 and 2112 pass, 3 and 2113 do not.
        if (value < 4 || value > 2112) return ERR_INVALID_PARAMETER;
        m_payloadSize = value;
        return 0;
    default: return ERR_INVALID_PARAMETER;
    }
}

int DiagPortProfile::AddAttribute(sdd* object, unsigned long tag, void* value) {
    Target t;
    if (!findProfile(object, t)) return ERR_INVALID_PARAMETER;
    Session* session = t.profile->GetSession();
    if (session == nullptr) return ERR_INVALID_SESSION;
    if (!findPlace(t)) return ERR_INVALID_PARAMETER;
    // For the settings the pointer itself carries the number, while for the enable attribute it is
    // the address of a 16-bit flag. A setting of 0 therefore arrives as a null pointer, which is
    // why the null check has to come after this branch.
    if (tag != TAG_ENABLE)
        return static_cast<int>(
            errTrans(t.profile->setSetting(tag, static_cast<int32_t>(reinterpret_cast<intptr_t>(value)))));
    if (value == nullptr) return ERR_INVALID_PARAMETER;
    uint16_t const flag = *static_cast<uint16_t const*>(value);
    if (flag != 0 && flag != 1) return ERR_INVALID_PARAMETER;
    // A start needs a limit or an explicit -1: iterations 0 with timeout 0 is refused, iterations
    // 0 with timeout 60 is accepted, and so is iterations -1 with timeout 0.
    if (flag == 1 && t.profile->m_iterations == 0 && t.profile->m_timeout == 0) return ERR_INVALID_PARAMETER;
    // A port whose index is not known would name every port of the switch.
    if (t.index == -1) return ERR_INVALID_PARAMETER;
    DiagPortProfile const& p = *t.profile;
    return withService(session, [&](ZIRE_DiagService& service) {
        ZIRE_DiagPort port = diagPort(t.wwn, t.index);
        // Stopping needs only the port; the stored settings stay as they are for a later start.
        if (flag == 0) {
            service.DiscontinueDiag(port);
            return;
        }
        ZIRE_DiagSettingForPort setting;
        setting.interval = p.m_interval;
        setting.timeout = p.m_timeout;
        setting.iterations = p.m_iterations;
        setting.pattern = p.m_pattern;
        setting.payload_size = static_cast<uint32_t>(p.m_payloadSize);
        setting.seed = static_cast<uint32_t>(p.m_seed);
        service.RunDiag(port, setting);
    });
}

namespace {

// Used when a call fails after some records were made, so that the caller gets either the whole
// list or nothing.
void freeRecords(std::vector<ObjTypeGeneric*>& records) {
    for (ObjTypeGeneric* r : records) orvFreeObject(r);
    records.clear();
}

// The profile record of one reported line on the switch, its port found by
// the line's index; null when the switch has no single port of that index.
// A new profile is bound to the profile's object when that has none.
ObjTypeGeneric* recordOfLine(ObjTypeSwitch const& sw, DiagPortTestProfile const& line, bool* noMemory) {
    OID_t switchId = sw.oid;
    std::list<OID_t*> ports;
    ObjTypeGeneric* record = nullptr;
    if (Port::find(switchId, line.portIndex, ports) == 0 && ports.size() == 1) {
        ObjectRef port = SessionMgr::GetSessionMgr()->FindObject(ports.front());
        if (port) {
            auto* profile = new DiagPortProfile(port.session(), port.get());
            record = reinterpret_cast<ObjTypeGeneric*>(diagport::MakeDiagProfileRecord(line, *profile));
            // Tells lack of memory apart from a line without a matching port, as both return null.
            if (record == nullptr) *noMemory = true;
            sdd* object = profile->GetObject();
            // The profile ends up in one of two ways: an object that has no version object takes
            // it, otherwise it served only to make the record and is deleted. The record was
            // filled before this and does not refer to the profile.
            if (object != nullptr && object->getVerObj() == nullptr)
                object->setVerObj(profile);
            else
                delete profile;
        }
    }
    OIDListCleanUp(ports);
    return record;
}

}  // namespace

int DiagPortProfile::GetObjectsByType(OID_t* oid, unsigned short type, ObjTypeGeneric*** out) {
    // Both types are read in the same way; the testing type only narrows the result to lines whose
    // state is testing.
    if (out == nullptr || (type != TYPE_TESTING && type != TYPE_PROFILE)) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    ObjTypeGeneric** switches = nullptr;
    int rc = GetObjectsByType_Internal(oid, TYPE_SWITCH, &switches, false);
    // -221 does not end the call, because the list may still hold switches; entries of other types
    // are dropped in the loop.
    if (rc != 0 && rc != -221) {
        if (switches != nullptr) orvFreeObject(switches);
        return rc;
    }
    if (switches == nullptr || switches[0] == nullptr) {
        if (switches != nullptr) orvFreeObject(switches);
        return ERR_NOT_FOUND;
    }
    std::vector<ObjTypeGeneric*> records;
    rc = 0;
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    for (ObjTypeGeneric** at = switches; *at != nullptr; ++at) {
        // The entry is taken out of the list before it is freed, so freeing the list at the end
        // cannot reach it again.
        ObjTypeGeneric* entry = *at;
        *at = nullptr;
        // After a failure the loop keeps going only to free the entries that remain.
        if (rc != 0 || entry->objType != TYPE_SWITCH) {  // error records of the list, or after a failure
            orvFreeObject(entry);
            continue;
        }
        auto const* sw = reinterpret_cast<ObjTypeSwitch const*>(entry);
        SessionRef session = mgr->AcquireSession(entry->oid.sessionId);
        ZIRE_DiagResult result;
        int read = session ? withService(session.get(), [&](ZIRE_DiagService& service) {
            // Index -1 asks the switch for the results of all its ports in one call.
            ZIRE_DiagPort all = diagPort(sw->WWN, -1);
            service.GetDiagResult(all, result);
        }) : ERR_CONX_FAILED;
        // A missing connection or lack of memory fails the whole call. Other service errors only
        // leave this switch out, so one switch that refuses the request does not hide the results
        // of the others.
        if (read == ERR_CONX_FAILED || read == ERR_NO_MEMORY) {
            rc = read;
        } else if (read == 0) {
            // One result line per port, each read within its own bounds.
            std::string const& text = result.text;
            size_t start = 0;
            while (start < text.size() && rc == 0) {
                size_t stop = text.find('\n', start);
                if (stop == std::string::npos) stop = text.size();
                DiagPortTestProfile line;
                size_t length = std::min(stop - start, kLongestLine);
                // Lines that do not parse are skipped without an error.
                if (diagport::ParseDiagResultLine(text.data() + start, length, line) == 0 &&
                    (type == TYPE_PROFILE || line.state == STATE_TESTING)) {
                    bool noMemory = false;
                    ObjTypeGeneric* record = recordOfLine(*sw, line, &noMemory);
                    if (noMemory) rc = ERR_NO_MEMORY;
                    // A null record without the memory flag means the line's port was not found,
                    // and the line is left out.
                    if (record != nullptr) records.push_back(record);
                }
                // Moves past the newline; after a last line without one, start lies beyond the
                // text and the loop ends.
                start = stop + 1;
            }
        }
        orvFreeObject(entry);
    }
    orvFreeObject(switches);
    if (rc != 0) {
        freeRecords(records);
        return rc;
    }
    if (records.empty()) return ERR_NOT_FOUND;
    // One slot more than there are records, for the null that ends the list: three records with
    // 8-byte pointers take 32 bytes. The loop below does not write that slot, so it relies on
    // orvLibMemAlloc handing out zeroed memory.
    size_t const bytes = (records.size() + 1) * sizeof(ObjTypeGeneric*);
    auto** array = static_cast<ObjTypeGeneric**>(orvLibMemAlloc(static_cast<int>(bytes)));
    if (array == nullptr) {
        freeRecords(records);
        return ERR_NO_MEMORY;
    }
    // From here the array refers to the records; the vector holds plain pointers and frees nothing
    // when it goes.
    for (size_t i = 0; i < records.size(); ++i) array[i] = records[i];
    *out = array;
    return 0;
}
