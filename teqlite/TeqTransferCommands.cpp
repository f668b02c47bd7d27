// The XML commands that move configurations and firmware: a switch's
// configuration uploaded into the answer or downloaded from the request, a
// firmware image loaded onto switches (sent by the library or fetched by the
// switches) or onto a host bus adapter. Host passwords go to the library
// only: no answer or trace holds them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

namespace {

char const *const kMiscSource = "orvaneacc/teqlite/teqdfwmisc";
int32_t const ERR_INVALID_PARAMETER = -3;
int32_t const SUCCESS_REBOOTING = 100;

// The first child element of the element with that name, or null.
DOMElement *childNamed(DOMElement *element, char const *name)
{
    for (DOMNode *child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && teq::localText(teq::DomText(child->getNodeName())) == name)
            return static_cast<DOMElement *>(child);
    }
    return nullptr;
}

// An element's text without its leading blanks (trailing ones are gone
// already).
std::string textWithoutLeadingBlanks(DOMElement *element)
{
    std::string text = teq::localText(teq::extractText(element));
    std::size_t const first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

// ---------------------------------------------------------------- configurations

int32_t TEQConfigUpload(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQConfigUpload", kMiscSource);
    DOMElement *reference = teq::fetchNodeByName(root, "ObjectReference");
    if (reference == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t oid = teq::textIdentifierOf(reference);
    char *config = nullptr;
    int32_t const rc = ConfigurationUpload(&oid, &config);
    teq::LibraryBlock<char> held(config);
    if (rc == 0) {
        std::string escaped;
        teq::XMLstrecpy(escaped, config == nullptr ? "" : config, "\n\t\r");
        out += "<ConfigData>";
        out += escaped;
        out += "</ConfigData>\n";
    }
    return rc;
}

int32_t TEQConfigDownload(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQConfigDownload", kMiscSource);
    DOMElement *reference = teq::fetchNodeByName(root, "ObjectReference");
    if (reference == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t oid = teq::textIdentifierOf(reference);
    DOMElement *data = teq::fetchNodeByName(root, "ConfigData");
    if (data == nullptr)
        return ERR_INVALID_PARAMETER;
    // The text as its CDATA sections hold it: nothing trimmed or decoded.
    std::string config = teq::localText(teq::extractTextRaw(data));
    if (config.empty())
        return ERR_INVALID_PARAMETER;
    bool const allowReboot = teq::fetchAttrValue(data, "allowReboot") == "1";
    std::string const sent = config;
    int32_t const rc = ConfigurationDownload(&oid, allowReboot, &config[0]);
    if (rc == 0 || rc == SUCCESS_REBOOTING)
        return 0;
    out += "<OriginalRequest>\n<DataRequest>\n";
    std::string const oidText(oid.oid, strnlen(oid.oid, sizeof oid.oid));
    teq::appendElementText(out, oidText);
    out += '\n';
    teq::appendElementText(out, sent);
    out += "\n</DataRequest>\n</OriginalRequest>\n";
    return rc;
}

// ---------------------------------------------------------------- switch firmware

namespace {

// What a switch download request names: the switches and the settings of the
// first qualifying Firmware element.
struct FirmwareRequest {
    std::vector<OID_t> switches;  // ended by an entry with an empty text
    std::string path;
    std::string hostName;
    std::string hostLogin;
    std::string hostPassword;
    bool wait = true;
};

// Reads the request; -3 when no element qualifies or (direct form) the wait
// value begins with neither "1" nor "0".
int32_t readFirmwareRequest(DOMElement *root, bool self, FirmwareRequest &request)
{
    std::vector<DOMElement *> const references = teq::elementsByName(root, "ObjectReference");
    request.switches.reserve(references.size() + 1);
    bool found = false;
    for (DOMElement *reference : references) {
        std::string const text = teq::fetchAttrValue(reference, "OID");
        if (text.empty())
            continue;
        if (!found) {
            DOMElement *firmware = childNamed(reference, "Firmware");
            if (firmware == nullptr)
                continue;
            request.path = teq::fetchAttrValue(firmware, "firmwarePath");
            if (request.path.empty())
                continue;
            if (self) {
                request.hostName = teq::fetchAttrValue(firmware, "hostName");
                request.hostLogin = teq::fetchAttrValue(firmware, "hostLogin");
                request.hostPassword = teq::fetchAttrValue(firmware, "hostPassword");
            }
            std::string const wait = teq::fetchAttrValue(firmware, "wait");
            char const first = wait.empty() ? '\0' : wait[0];
            if (self)
                request.wait = first == '1';
            else if (first == '1' || first == '0')
                request.wait = first == '1';
            else
                return ERR_INVALID_PARAMETER;
            found = true;
        }
        OID_t oid;
        std::memset(&oid, 0, sizeof oid);
        teq::copyOIDText(oid, text);
        oid.sessionId = teq::extractSessionID(reference);
        request.switches.push_back(oid);
    }
    if (!found)
        return ERR_INVALID_PARAMETER;
    OID_t end;
    std::memset(&end, 0, sizeof end);
    request.switches.push_back(end);
    return 0;
}

// "<CompletionStatus>text</CompletionStatus>\n", the text escaped.
void appendCompletion(std::string &out, char const *status)
{
    out += "<CompletionStatus>";
    if (status != nullptr)
        teq::appendElementText(out, status, std::strlen(status));
    out += "</CompletionStatus>\n";
}

}  // namespace

namespace {

// Reads the request, starts the download of either form and answers the
// completion text when the download was followed to its end.
int32_t switchDownload(DOMElement *root, std::string &out, bool self)
{
    FirmwareRequest request;
    int32_t rc = readFirmwareRequest(root, self, request);
    if (rc != 0)
        return rc;
    char *status = nullptr;
    if (self)
        rc = FirmwareDownloadSelf(request.switches.data(), &request.path[0], request.wait, &request.hostName[0],
                                  &request.hostLogin[0], &request.hostPassword[0], &status);
    else
        rc = FirmwareDownloadDirect(request.switches.data(), &request.path[0], request.wait, &status);
    teq::LibraryBlock<char> held(status);
    if (rc == 0 && request.wait)
        appendCompletion(out, status);
    return rc;
}

}  // namespace

int32_t TEQFirmwareDownloadDirect(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQFirmwareDownloadDirect", kMiscSource);
    return switchDownload(root, out, false);
}

int32_t TEQFirmwareDownloadSelf(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQFirmwareDownloadSelf", kMiscSource);
    return switchDownload(root, out, true);
}

// ---------------------------------------------------------------- adapter firmware

int32_t TEQHBAFirmwareDownload(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQHBAFirmwareDownload", kMiscSource);
    DOMElement *reference = teq::fetchNodeByName(root, "ObjectReference");
    DOMElement *resource = teq::fetchNodeByName(root, "Resource");
    DOMElement *flags = teq::fetchNodeByName(root, "Flags");
    if (reference == nullptr || resource == nullptr || flags == nullptr) {
        emitApiError(out, static_cast<uint32_t>(ERR_INVALID_PARAMETER));
        return ERR_INVALID_PARAMETER;
    }
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    teq::copyOIDText(oid, textWithoutLeadingBlanks(reference));
    oid.sessionId = teq::extractSessionID(reference);
    std::string file = textWithoutLeadingBlanks(resource);
    // The flags word is a whole decimal number of 32 bits: a text that is
    // none would load with flags the request does not name.
    uint32_t flagWord = 0;
    int32_t const rc = teq::numberOf(textWithoutLeadingBlanks(flags), 0, UINT32_MAX, flagWord)
                           ? HBAFirmwareDownload(&oid, nullptr, 0, &file[0], flagWord)
                           : ERR_INVALID_PARAMETER;
    if (rc != 0) {
        out += "<OriginalRequest>\n<DataRequest>\nHBAFirmwareDownload: Filename=\"";
        teq::appendElementText(out, file);
        out += "\"\n</DataRequest>\n</OriginalRequest>\n";
        emitApiError(out, static_cast<uint32_t>(rc));
    }
    return rc;
}
