#include "teqlite/TeqCommandEntry.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

#include "foundation/ApiErrorNames.h"
#include "foundation/ApiTrace.h"
#include "foundation/AttributeUtil.h"
#include "foundation/LogManager.h"
#include "foundation/UnicodeText.h"
#include "rpc/CallDeadline.h"
#include "teqlite/DOMTreeErrorReporter.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/TraceMask.h"
#include "teqlite/XmlText.h"
#include "zelt/session/InitializationMgr.h"

using namespace xercesc;

namespace {

char const *const kEntrySource = "orvaneacc/teqlite/teqdxml";

int32_t const ERR_NO_MEMORY = -2;
int32_t const ERR_INVALID_PARAMETER = -3;
int32_t const ERR_NOT_SUPPORTED = -36;
int32_t const ERR_XML_SYNTAX = -91;

// ---------------------------------------------------------------- parser platform

std::mutex g_platformLock;
std::atomic<bool> g_platformReady{false};

// Prepares the parser's platform layer once per process; throws the parser's
// exception when that fails (a later call tries again).
void preparePlatform()
{
    if (g_platformReady.load())
        return;
    std::lock_guard<std::mutex> guard(g_platformLock);
    if (!g_platformReady.load()) {
        XMLPlatformUtils::Initialize();
        g_platformReady.store(true);
    }
}

// ---------------------------------------------------------------- the parser of one request

// "Fatal error in input XML line L column C error <what>\n": the form of the
// parser's own reports, for the refusals of the entry.
std::string fatalText(unsigned long long line, unsigned long long column, char const *what)
{
    char text[320];
    std::snprintf(text, sizeof text, "Fatal error in input XML line %llu column %llu error %s\n", line, column, what);
    return text;
}

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the document type declaration of a request (the text from its XML
// declaration on) starts, when it has an internal subset; npos when it has
// none or the request declares no document type. Only the prolog is looked
// at: the XML declaration, then blanks, comments and processing instructions
// up to the declaration. A prolog this cannot read is left to the parser,
// which refuses an internal subset as well (RequestParser::doctypeDecl).
std::size_t internalSubsetAt(std::string_view text)
{
    std::size_t pos = text.find("?>");
    if (pos == std::string_view::npos)
        return std::string_view::npos;
    pos += 2;
    for (;;) {
        while (pos < text.size() && isXmlBlank(text[pos]))
            ++pos;
        std::string_view const rest = text.substr(pos);
        std::size_t end = std::string_view::npos;
        if (rest.compare(0, 4, "<!--") == 0)
            end = text.find("-->", pos + 4);
        else if (rest.compare(0, 2, "<?") == 0)
            end = text.find("?>", pos + 2);
        else if (rest.compare(0, 9, "<!DOCTYPE") != 0)
            return std::string_view::npos;
        else {
            // The declaration's name and external identifier, up to its end
            // or the opening of its internal subset; quoted literals may hold
            // either character.
            char quote = 0;
            for (std::size_t i = pos + 9; i < text.size(); ++i) {
                char const c = text[i];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    return pos;
                } else if (c == '>') {
                    return std::string_view::npos;
                }
            }
            return std::string_view::npos;
        }
        if (end == std::string_view::npos)
            return std::string_view::npos;
        pos = end + (rest[1] == '!' ? 3 : 2);
    }
}

// Line and column (from 1) of an offset of the text, as the parser counts them.
void lineAndColumn(std::string_view text, std::size_t at, unsigned long long &line, unsigned long long &column)
{
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = at - lineStart + 1;
}

char const *const kInternalSubset = "the document type declaration has an internal subset, which no request may carry";
char const *const kNulCharacter = "the request holds a NUL character, which no XML document may hold";

// The parser of one request, bounded. The parse ends at the first fatal
// error: the parser's recovery from a broken document is not sound (a start
// tag without its name and two unterminated end tags make it pop more
// elements than it pushed and crash), and after its entity expansion limit it
// would go on expanding. Errors that are not fatal (validation) are all
// reported and the last one answered. It also ends, with a document error:
// - at a document type declaration with an internal subset, before the
//   subset is read: content models and entities declared there can cost
//   exponential time, deep recursion or unbounded growth, and no command
//   needs one (the entry refuses such requests before parsing; this holds
//   for the prologs it cannot read, such as other encodings);
// - when the document's text (element texts and attribute values, entities
//   and default attribute values expanded) grows more than CONTENT_GROWTH
//   beyond the length of the request;
// - when elements nest deeper than RequestLimits::maxDepth;
// - when the parse has run longer than RequestLimits::parseBudgetMillis.
// Ending works the way the parser's own exit on a fatal error does: an
// error code is thrown after the report, and the parser's scan catches it.
class RequestParser : public XercesDOMParser {
public:
    RequestParser(DOMTreeErrorReporter &reporter, std::size_t requestLength)
        : m_reporter(reporter),
          m_budget(requestLength + teq::CONTENT_GROWTH),
          m_maxDepth(teq::RequestLimits::maxDepth.get()),
          m_deadline(std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(teq::RequestLimits::parseBudgetMillis.get()))
    {
    }

    void doctypeDecl(DTDElementDecl const &decl, XMLCh const *const publicId, XMLCh const *const systemId,
                     bool const hasIntSubset, bool const hasExtSubset) override
    {
        if (hasIntSubset)
            stop(kInternalSubset);
        XercesDOMParser::doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
    }

    void docCharacters(XMLCh const *const chars, XMLSize_t const length, bool const cdataSection) override
    {
        spend(length);
        XercesDOMParser::docCharacters(chars, length, cdataSection);
    }

    void startElement(XMLElementDecl const &decl, unsigned int const urlId, XMLCh const *const prefix,
                      RefVectorOf<XMLAttr> const &attributes, XMLSize_t const count, bool const isEmpty,
                      bool const isRoot) override
    {
        if (m_depth >= m_maxDepth) {
            char what[128];
            std::snprintf(what, sizeof what, "elements nest deeper than %u", m_maxDepth);
            stop(what);
        }
        XMLSize_t length = 0;
        for (XMLSize_t i = 0; i < count; ++i)
            length += XMLString::stringLen(attributes.elementAt(i)->getValue());
        spend(length);
        // An empty element is closed at once: the scanner sends no end event
        // for it, the document builder ends it itself (through endElement).
        // Either way it leaves the depth as it found it.
        ++m_depth;
        m_emptyOpen = isEmpty;
        XercesDOMParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
        if (m_emptyOpen) {
            m_emptyOpen = false;
            --m_depth;
        }
    }

    void endElement(XMLElementDecl const &decl, unsigned int const urlId, bool const isRoot,
                    XMLCh const *const prefix) override
    {
        m_emptyOpen = false;
        if (m_depth > 0)
            --m_depth;
        XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
    }

private:
    void spend(XMLSize_t length)
    {
        m_used += length;
        if (m_used > m_budget) {
            char what[160];
            std::snprintf(what, sizeof what, "the document's text grows more than %zu characters beyond the request",
                          teq::CONTENT_GROWTH);
            stop(what);
        }
        if (std::chrono::steady_clock::now() > m_deadline) {
            char what[128];
            std::snprintf(what, sizeof what, "the request's parse takes longer than %u ms",
                          teq::RequestLimits::parseBudgetMillis.get());
            stop(what);
        }
    }

    [[noreturn]] void stop(char const *what)
    {
        Locator const *where = getScanner() == nullptr ? nullptr : getScanner()->getLocator();
        m_reporter.reportFailure(fatalText(where == nullptr ? 0 : where->getLineNumber(),
                                           where == nullptr ? 0 : where->getColumnNumber(), what));
        throw XMLErrs::EntityExpansionLimitExceeded;
    }

    DOMTreeErrorReporter &m_reporter;
    std::size_t const m_budget;
    unsigned const m_maxDepth;
    std::chrono::steady_clock::time_point const m_deadline;
    std::size_t m_used = 0;
    unsigned m_depth = 0;
    bool m_emptyOpen = false;  // an empty element begun and not yet ended
};

std::string messageOf(XMLCh const *message)
{
    return utf::utf8FromUtf16(message);
}

// ---------------------------------------------------------------- the command table

enum class RowKind {
    Handler,        // runs the handler
    Dictionary,     // GetAllInfo: the attribute dictionary
    FaultResponse,  // header and footer only
    ResponseName,   // the "...Response" names: header and footer only
    Exit,           // nothing at all
};

typedef int32_t (*Handler)(DOMElement *root, std::string &out, bool encoded, bool dictionary);

struct CommandRow {
    char const *name;
    char const *altName;  // a second name of the row, or null
    char const *echo;
    RowKind kind;
    Handler handler;
    bool faultByDispatcher;  // the dispatcher writes the fault of a non-zero result
    bool listing;            // the listing preamble comes first
};

#define ROW(name, kind, handler, fault) {name, nullptr, name, kind, handler, fault, false}

Handler const kInitializeOrvane = [](DOMElement *r, std::string &, bool, bool) { return TEQInitializeOrvane(r); };
Handler const kGetFabricIdentities = [](DOMElement *, std::string &s, bool, bool) {
    return TEQGetFabricIdentities(s);
};
Handler const kAppendProxyEntry = [](DOMElement *r, std::string &s, bool, bool) { return TEQAppendProxyEntry(r, s); };
Handler const kRemoveProxyEntry = [](DOMElement *r, std::string &s, bool, bool) { return TEQRemoveProxyEntry(r, s); };
Handler const kDiscoverFabrics = [](DOMElement *r, std::string &s, bool, bool) { return TEQDiscoverFabrics(r, s); };
Handler const kListProxyEntries = [](DOMElement *r, std::string &s, bool, bool) { return TEQListProxyEntries(r, s); };
Handler const kInitializeOrvaneAPI = [](DOMElement *r, std::string &s, bool, bool) {
    return TEQInitializeOrvaneAPI(r, s);
};
Handler const kShutdownOrvaneAPI = [](DOMElement *r, std::string &s, bool, bool) {
    return TEQShutdownOrvaneAPI(r, s);
};

// The commands that read (root, out) alone.
#define RS(fn) [](DOMElement *r, std::string &s, bool, bool) { return fn(r, s); }
Handler const kEstablishFabricSession = RS(TEQEstablishFabricSession);
Handler const kCloseFabricSession = RS(TEQCloseFabricSession);
Handler const kCloseFabricSessions = [](DOMElement *, std::string &s, bool, bool) {
    return TEQCloseFabricSessions(s);
};
Handler const kEstablishSession = RS(TEQEstablishSession);
Handler const kEstablishFabricSessionEx = RS(TEQEstablishFabricSessionEx);
Handler const kCloseSession = RS(TEQCloseSession);
Handler const kCloseSessions = [](DOMElement *, std::string &s, bool, bool) { return TEQCloseSessions(s); };
Handler const kGetAllObjects = [](DOMElement *, std::string &s, bool e, bool d) { return TEQGetAllObjects(s, e, d); };
Handler const kGetObjectsByType = [](DOMElement *r, std::string &s, bool e, bool) {
    return TEQGetObjectsByType(r, s, e);
};
Handler const kGetObjects = [](DOMElement *r, std::string &s, bool e, bool) { return TEQGetObjects(r, s, e); };
Handler const kGetAllObjectsBySession = [](DOMElement *r, std::string &s, bool e, bool d) {
    return TEQGetAllObjectsBySession(r, s, e, d);
};
Handler const kGetFabricSignature = RS(TEQGetFabricSignature);
Handler const kSyncSession = RS(TEQSyncSession);
Handler const kCompareFabricSignatures = RS(TEQCompareFabricSignatures);
Handler const kStartTracing = RS(TEQStartTracing);
Handler const kStopTracing = RS(TEQStopTracing);
Handler const kTrace = RS(TEQTrace);
Handler const kWWNtoOID = RS(TEQWWNtoOID);
Handler const kOIDtoWWN = RS(TEQOIDtoWWN);
Handler const kPortPairToRouteOID = RS(TEQPortPairToRouteOID);
Handler const kGetLegalRouteTableEntries = RS(TEQGetLegalRouteTableEntries);
Handler const kEncodeDomainPortRef = RS(TEQEncodeDomainPortRef);
Handler const kDecodeDomainPortRef = RS(TEQDecodeDomainPortRef);
Handler const kEncodeSwitchPortGroupOID = RS(TEQEncodeSwitchPortGroupOID);
Handler const kDecodeSwitchPortGroupOID = RS(TEQDecodeSwitchPortGroupOID);
Handler const kEncodeKTClassOID = RS(TEQEncodeKTClassOID);
Handler const kDecodeKTClassOID = RS(TEQDecodeKTClassOID);
Handler const kEncodeKTClassAreaOID = RS(TEQEncodeKTClassAreaOID);
Handler const kDecodeKTClassAreaOID = RS(TEQDecodeKTClassAreaOID);
Handler const kEncodeKTThresholdEntryOID = RS(TEQEncodeKTThresholdEntryOID);
Handler const kDecodeKTThresholdEntryOID = RS(TEQDecodeKTThresholdEntryOID);
Handler const kRegisterForEvents = [](DOMElement *r, std::string &, bool, bool) { return TEQRegisterForEvents(r); };
Handler const kUnRegisterForEvents = [](DOMElement *r, std::string &, bool, bool) {
    return TEQUnRegisterForEvents(r);
};
Handler const kGetEvents = RS(TEQGetEvents);
Handler const kModifyObject = RS(TEQModifyObject);
Handler const kSetRouteTableEntry = RS(TEQSetRouteTableEntry);
Handler const kConfigurationPrefix = RS(TEQConfigurationPrefix);
Handler const kConfigUpload = RS(TEQConfigUpload);
Handler const kConfigDownload = RS(TEQConfigDownload);
Handler const kFirmwareDownloadDirect = RS(TEQFirmwareDownloadDirect);
Handler const kFirmwareDownloadSelf = RS(TEQFirmwareDownloadSelf);
Handler const kHBAFirmwareDownload = RS(TEQHBAFirmwareDownload);
Handler const kAddAttributes = RS(TEQAddAttributes);
Handler const kAddSetMember = RS(TEQAddSetMember);
Handler const kRemoveSetMember = RS(TEQRemoveSetMember);
Handler const kDeleteObjects = RS(TEQDeleteObjects);
Handler const kCreateFabricObject = RS(TEQCreateFabricObject);
Handler const kZoningObjectNameExists = [](DOMElement *r, std::string &s, bool, bool) {
    bool const exists = TEQZoningObjectNameExists(r, s);
    s += exists ? "<ObjectExists>Yes</ObjectExists>" : "<ObjectExists>No</ObjectExists>";
    return 0;
};
#undef RS

#define LISTING(name, handler) {name, nullptr, name, RowKind::Handler, handler, false, true}

// In the order of comparison; the first row whose name equals MsgType runs.
CommandRow const kCommands[] = {
    {"GetAllInfo", nullptr, "GetAllObjects", RowKind::Dictionary, nullptr, false, false},
    ROW("RegisterForEvents", RowKind::Handler, kRegisterForEvents, true),
    ROW("UnRegisterForEvents", RowKind::Handler, kUnRegisterForEvents, true),
    ROW("FirmwareDownloadDirect", RowKind::Handler, kFirmwareDownloadDirect, true),
    ROW("FirmwareDownloadSelf", RowKind::Handler, kFirmwareDownloadSelf, true),
    ROW("ConfigurationDownload", RowKind::Handler, kConfigDownload, true),
    ROW("ConfigurationUpload", RowKind::Handler, kConfigUpload, true),
    ROW("ConfigurationPrefix", RowKind::Handler, kConfigurationPrefix, true),
    ROW("GetEvents", RowKind::Handler, kGetEvents, true),
    ROW("DecodeDomainPortRef", RowKind::Handler, kDecodeDomainPortRef, true),
    ROW("DecodeSwitchPortGroupOID", RowKind::Handler, kDecodeSwitchPortGroupOID, true),
    ROW("DecodeKTClassAreaOID", RowKind::Handler, kDecodeKTClassAreaOID, true),
    ROW("DecodeKTThresholdEntryOID", RowKind::Handler, kDecodeKTThresholdEntryOID, true),
    ROW("EncodeDomainPortRef", RowKind::Handler, kEncodeDomainPortRef, true),
    ROW("EncodeSwitchPortGroupOID", RowKind::Handler, kEncodeSwitchPortGroupOID, true),
    ROW("EncodeKTClassAreaOID", RowKind::Handler, kEncodeKTClassAreaOID, true),
    {"EncodeKTThresholdEntryOID", "EncodeKTThresholdOID", "EncodeKTThresholdEntryOID", RowKind::Handler,
     kEncodeKTThresholdEntryOID, true, false},
    ROW("ModifyObject", RowKind::Handler, kModifyObject, true),
    ROW("AddAttributes", RowKind::Handler, kAddAttributes, false),
    ROW("AddSetMember", RowKind::Handler, kAddSetMember, false),
    ROW("CreateFabricObject", RowKind::Handler, kCreateFabricObject, false),
    ROW("DeleteObjects", RowKind::Handler, kDeleteObjects, false),
    ROW("EstablishFabricSession", RowKind::Handler, kEstablishFabricSession, false),
    ROW("FaultResponse", RowKind::FaultResponse, nullptr, false),
    LISTING("GetAllObjects", kGetAllObjects),
    ROW("GetAllObjectsResponse", RowKind::ResponseName, nullptr, false),
    LISTING("GetObjectsByType", kGetObjectsByType),
    ROW("GetObjectsByTypeResponse", RowKind::ResponseName, nullptr, false),
    ROW("CloseFabricSession", RowKind::Handler, kCloseFabricSession, false),
    ROW("CloseFabricSessionResponse", RowKind::ResponseName, nullptr, false),
    ROW("CloseFabricSessions", RowKind::Handler, kCloseFabricSessions, false),
    ROW("CloseFabricSessionsResponse", RowKind::ResponseName, nullptr, false),
    ROW("GetFabricIdentities", RowKind::Handler, kGetFabricIdentities, false),
    LISTING("GetObjects", kGetObjects),
    ROW("GetLegalRouteTableEntries", RowKind::Handler, kGetLegalRouteTableEntries, false),
    ROW("SetRouteTableEntry", RowKind::Handler, kSetRouteTableEntry, false),
    ROW("GetObjectsResponse", RowKind::ResponseName, nullptr, false),
    ROW("InitializeOrvane", RowKind::Handler, kInitializeOrvane, true),
    ROW("PortPairToRouteOID", RowKind::Handler, kPortPairToRouteOID, false),
    ROW("RemoveSetMember", RowKind::Handler, kRemoveSetMember, false),
    ROW("WWNtoOID", RowKind::Handler, kWWNtoOID, false),
    ROW("OIDtoWWN", RowKind::Handler, kOIDtoWWN, true),
    ROW("ZoningObjectNameExists", RowKind::Handler, kZoningObjectNameExists, false),
    ROW("OrvAPI_AppendProxyEntry", RowKind::Handler, kAppendProxyEntry, false),
    ROW("OrvAPI_RemoveProxyEntry", RowKind::Handler, kRemoveProxyEntry, false),
    ROW("OrvAPI_CloseSession", RowKind::Handler, kCloseSession, false),
    ROW("OrvAPI_CloseSessions", RowKind::Handler, kCloseSessions, false),
    ROW("OrvAPI_DiscoverFabrics", RowKind::Handler, kDiscoverFabrics, false),
    ROW("OrvAPI_ListProxyEntries", RowKind::Handler, kListProxyEntries, false),
    ROW("OrvAPI_EstablishSession", RowKind::Handler, kEstablishSession, false),
    ROW("OrvAPI_GetFabricSignature", RowKind::Handler, kGetFabricSignature, false),
    ROW("OrvAPI_InitializeOrvaneAPI", RowKind::Handler, kInitializeOrvaneAPI, false),
    {"OrvAPI_SyncSession", nullptr, "OrvApi_SyncSession", RowKind::Handler, kSyncSession, false, false},
    ROW("OrvAPI_StartTracing", RowKind::Handler, kStartTracing, false),
    ROW("OrvAPI_StopTracing", RowKind::Handler, kStopTracing, false),
    ROW("OrvAPI_ShutdownOrvaneAPI", RowKind::Handler, kShutdownOrvaneAPI, false),
    ROW("OrvAPI_CompareFabricSignatures", RowKind::Handler, kCompareFabricSignatures, false),
    ROW("OrvAPI_Trace", RowKind::Handler, kTrace, false),
    ROW("OrvAPI_EstablishFabricSessionEx", RowKind::Handler, kEstablishFabricSessionEx, false),
    ROW("OrvAPI_GetAllObjectsBySession", RowKind::Handler, kGetAllObjectsBySession, false),
    ROW("HBAFirmwareDownload", RowKind::Handler, kHBAFirmwareDownload, false),
    ROW("EncodeKTClassOID", RowKind::Handler, kEncodeKTClassOID, false),
    ROW("DecodeKTClassOID", RowKind::Handler, kDecodeKTClassOID, false),
    ROW("Exit", RowKind::Exit, nullptr, false),
};

#undef ROW
#undef LISTING

CommandRow const *findCommand(std::string const &name)
{
    for (CommandRow const &row : kCommands) {
        if (name == row.name || (row.altName != nullptr && name == row.altName))
            return &row;
    }
    return nullptr;
}

// ---------------------------------------------------------------- answers

void documentErrorAnswer(std::string &out, std::string const &detail)
{
    emitResponseHeader(out, "DocumentError");
    out += "<Fault>\n<TEQErrorCode>";
    out += std::to_string(ERR_XML_SYNTAX);
    out += "</TEQErrorCode>\n<DetailString>";
    teq::appendElementText(out, detail);
    out += "</DetailString>\n</Fault>\n";
    emitResponseFooter(out);
}

// Runs a row; false only for Exit (nothing more is written).
bool runCommand(CommandRow const &row, DOMElement *root, std::string &out, bool encoded, bool dictionary)
{
    switch (row.kind) {
    case RowKind::Exit:
        return false;
    case RowKind::Dictionary:
        emitResponseHeader(out, row.echo);
        emitDictionaryXML(out);
        break;
    case RowKind::FaultResponse:
    case RowKind::ResponseName:
        emitResponseHeader(out, row.echo);
        break;
    case RowKind::Handler: {
        emitResponseHeader(out, row.echo);
        if (row.listing)
            emitListingPreamble(out, encoded);
        int32_t const rc = row.handler(root, out, encoded, dictionary);
        if (row.faultByDispatcher && rc != 0)
            emitApiError(out, static_cast<uint32_t>(rc));
        break;
    }
    }
    return true;
}

// The document-error answer of a request refused before it is parsed, for
// what stands at offset at of text; false, the request's result.
bool refusedUnparsed(std::string &out, std::string_view text, std::size_t at, char const *what)
{
    unsigned long long line = 0, column = 0;
    lineAndColumn(text, at, line, column);
    documentErrorAnswer(out, fatalText(line, column, what));
    zelt::apiTrace(Vstl_API_XML, "Exiting ", "processCommand", kEntrySource);
    return false;
}

// The answer to one request, into out; see processCommand.
bool answerRequest(std::string_view const request, std::string &out)
{
    // One budget for a switch that does not answer across the whole request,
    // whatever calls it makes.
    CallDeadline::Scope deadline;
    zelt::apiTrace(Vstl_API_XML, "Entering ", "processCommand", kEntrySource);
    // A request beyond the largest accepted is neither traced nor read.
    std::size_t const largest = teq::RequestLimits::maxRequestBytes.get();
    if (request.size() > largest) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "the request of %zu bytes is larger than the %zu bytes accepted\n",
                      request.size(), largest);
        zelt::apiTrace(Vstl_API_XML, "input string :", "processCommand", kEntrySource, __LINE__, detail);
        documentErrorAnswer(out, detail);
        zelt::apiTrace(Vstl_API_XML, "Exiting ", "processCommand", kEntrySource);
        return false;
    }
    if (LogManager::mayTrace(Vstl_API_XML) && LogManager::tracingOn(VestrelString(Vstl_API_XML))) {
        std::string const masked = teq::maskSecrets(std::string(request));
        LogManager::trace(VestrelString(Vstl_API_XML), "input string :", VestrelString("processCommand"),
                          masked.c_str(), VestrelString(kEntrySource), __LINE__);
    }

    // No XML document holds a NUL character; a request with one is refused
    // whole, wherever it stands, so that no prefix of it is run.
    std::size_t const nul = request.find('\0');
    if (nul != std::string_view::npos)
        return refusedUnparsed(out, request, nul, kNulCharacter);

    std::size_t const start = request.find("<?xml");
    if (start == std::string_view::npos) {
        emitResponseHeader(out, "DocumentError(missing XML header)");
        emitApiError(out, static_cast<uint32_t>(ERR_XML_SYNTAX));
        emitResponseFooter(out);
        zelt::apiTrace(Vstl_API_XML, "Exiting ", "processCommand", kEntrySource);
        return false;
    }
    std::string_view const document = request.substr(start);

    // An internal subset is refused before anything is parsed.
    std::size_t const subset = internalSubsetAt(document);
    if (subset != std::string_view::npos)
        return refusedUnparsed(out, document, subset, kInternalSubset);

    DOMTreeErrorReporter reporter;
    DOMElement *root = nullptr;
    bool result = true;
    {
        // The parser owns the document; both live until the answer is complete.
        preparePlatform();
        SecurityManager limits;
        limits.setEntityExpansionLimit(teq::ENTITY_EXPANSION_LIMIT);
        RequestParser parser(reporter, document.size());
        parser.setValidationScheme(request.find("<!DOCTYPE") != std::string_view::npos ? XercesDOMParser::Val_Always
                                                                                       : XercesDOMParser::Val_Never);
        parser.setExitOnFirstFatalError(true);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setLoadSchema(false);
        parser.setLoadExternalDTD(false);
        // No external DTD or entity is ever read: its reference is a fatal error.
        parser.setDisableDefaultEntityResolution(true);
        parser.setSecurityManager(&limits);
        reporter.resetErrors();
        parser.setErrorHandler(&reporter);

        MemBufInputSource source(reinterpret_cast<XMLByte const *>(document.data()), document.size(), "prodInfo",
                                 false);
        source.setCopyBufToStream(false);  // the parser reads the request where it is
        try {
            parser.parse(source);
        } catch (XMLException const &e) {
            reporter.reportFailure(messageOf(e.getMessage()));
        } catch (DOMException const &e) {
            reporter.reportFailure(messageOf(e.getMessage()));
        } catch (SAXException const &e) {
            reporter.reportFailure(messageOf(e.getMessage()));
        } catch (OutOfMemoryException const &) {
            reporter.reportFailure("out of memory");
        }
        DOMDocument *document = parser.getDocument();
        root = document == nullptr ? nullptr : document->getDocumentElement();

        if (reporter.getSawErrors() || root == nullptr) {
            documentErrorAnswer(out, reporter.getErrorStr());
            result = false;
        } else {
            std::string const command = teq::localText(teq::fetchChildText(root, "MsgType"));
            bool const dictionary = teq::localText(teq::fetchChildText(root, "TEQFormat")) == "Dictionary";
            bool const encoded = teq::localText(teq::fetchChildText(root, "AttributeEncoding")) == "teqattr";
            CommandRow const *row = findCommand(command);
            if (row == nullptr) {
                emitResponseHeader(out, "Incorrect XML Command");
                emitApiError(out, static_cast<uint32_t>(ERR_INVALID_PARAMETER));
            } else if (!runCommand(*row, root, out, encoded, dictionary)) {
                return true;  // Exit: no footer and no exit record
            }
            emitResponseFooter(out);
        }
    }
    zelt::apiTrace(Vstl_API_XML, "Exiting ", "processCommand", kEntrySource);
    return result;
}

// The dispatcher's work behind every entry: appends the answer to response.
bool answerInto(std::string_view const request, std::string &response)
{
    std::string answer;
    try {
        bool const result = answerRequest(request, answer);
        response += answer;
        return result;
    } catch (...) {
        // No exception leaves the entry: the caller gets a fault answer.
    }
    try {
        answer.clear();
        emitResponseHeader(answer, "FaultResponse");
        emitApiError(answer, static_cast<uint32_t>(ERR_NO_MEMORY));
        emitResponseFooter(answer);
        response += answer;
    } catch (...) {
    }
    return false;
}

// The answer in a block of the library's memory manager.
bool answerInBlock(std::string_view const request, char **response)
{
    if (response == nullptr)
        return false;
    *response = nullptr;
    try {
        std::string answer;
        bool const result = answerInto(request, answer);
        if (answer.size() >= static_cast<std::size_t>(INT_MAX))
            return false;
        char *block = static_cast<char *>(orvLibMemAlloc(static_cast<int>(answer.size() + 1)));
        if (block == nullptr)
            return false;
        std::memcpy(block, answer.c_str(), answer.size() + 1);
        *response = block;
        return result;
    } catch (...) {
        return false;
    }
}

}  // namespace

namespace teq {

AtomicSetting<std::size_t> RequestLimits::maxRequestBytes(2u * 1024u * 1024u, 0, std::size_t(1) << 40);
AtomicSetting<unsigned> RequestLimits::maxDepth(256, 1, 1u << 20);
AtomicSetting<unsigned> RequestLimits::parseBudgetMillis(10000, 1, 3600000);

}  // namespace teq

// ---------------------------------------------------------------- envelope

std::string currentTimeText()
{
    static char const *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static char const *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11)
        return std::string();
    char text[128];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[local.tm_wday], kMonths[local.tm_mon],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
    return text;
}

void emitResponseHeader(std::string &out, char const *echo)
{
    out += "<?xml version='1.0' encoding='utf-8'?>\n<TEQResponse>\n<Date>";
    out += currentTimeText();
    out += "</Date>\n<EchoMsgType>";
    out += echo;
    out += "</EchoMsgType>\n";
}

void emitResponseFooter(std::string &out)
{
    out += "</TEQResponse>\n";
}

void emitListingPreamble(std::string &out, bool encoded)
{
    out += "<APIVersion major=\"3\" minor=\"0\" vendor=\"Vestrel\" />\n<TEQVersion";
    teq::appendAttribute(out, "release", getVersion());
    out += " />\n<AttributeEncoding>";
    out += encoded ? "teqattr" : "en-us";
    out += "</AttributeEncoding>\n";
}

// ---------------------------------------------------------------- entries

bool processCommand(std::string const &request, std::string &response)
{
    return answerInto(request, response);
}

bool processCommand(std::string const &request, char **response)
{
    return answerInBlock(request, response);
}

// The forms the Windows bridge links against, by their C++ names.
bool processCommand(std::string &request, std::string &response)
{
    return answerInto(request, response);
}

bool processCommand(std::string &request, char **response)
{
    return answerInBlock(request, response);
}

extern "C" bool processCommand(char *request, char **response)
{
    // The caller's text is read where it is, never copied.
    return answerInBlock(request == nullptr ? std::string_view() : std::string_view(request), response);
}

extern "C" bool initializeCommand(void)
{
    try {
        bool const traced = InitializationMgr::isInitialized();
        if (traced)
            zelt::apiTrace(Vstl_API_XML, "Entering ", "initializeCommand", kEntrySource);
        try {
            preparePlatform();
        } catch (XMLException const &e) {
            std::fprintf(stderr, "Fatal error during Initialize(): %s\n", messageOf(e.getMessage()).c_str());
            return false;
        }
        if (traced)
            zelt::apiTrace(Vstl_API_XML, "Exiting ", "initializeCommand", kEntrySource);
        return true;
    } catch (...) {
        return false;
    }
}
