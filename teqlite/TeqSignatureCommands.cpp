// The XML commands for fabric signatures, session synchronisation and
// tracing. The signature's text form the first two write is the form the
// comparison reads back. Every handler writes its own fault blocks.
#include <cstdio>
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

// Fetches fabric signatures and writes them as XML, reads two of them back for comparison, and
// switches tracing on and off or adds trace messages. Fetching and synchronising share one writer,
// and comparison rebuilds the library's structure from the attributes and child elements that
// writer produces. Start and stop of tracing share a loop over the request's elements that differs
// only in the call and in whether a file is needed. A signature from the library stays in a guard
// until it has been written.
int32_t const ERR_INVALID_PARAMETER = -3;
// Nonzero, yet synchronisation may still deliver a signature with it, so that handler writes both
// the fault block and the signature.
int32_t const SUCCESS_NOT_PRIMARY_FCS = 501;

void emitFault(std::string &out, int32_t rc)
{
    emitApiError(out, static_cast<uint32_t>(rc));
}

// Lower-case digits without padding: 26 gives 0x1a and 0 gives 0x0. The buffer has room for the 11
// characters the largest value needs.
std::string hexId(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

std::string textOf(OID_t const &oid)
{
    // strnlen stops at the field's length, so an identifier that fills the field without a
    // terminating zero is still read within bounds.
    return std::string(oid.oid, strnlen(oid.oid, ORV_OID_TEXT_LEN));
}

// The signature's text form, closed by closing.
void emitSignature(std::string &out, OrvAPI_FabricSignature const &signature, char const *closing)
{
    out += "<OrvAPI_FabricSignature";
    teq::appendAttribute(out, "structFabricOID", textOf(signature.structFabricOID).c_str());
    teq::appendAttribute(out, "SessionID", hexId(signature.structFabricOID.sessionId).c_str());
    out += " >\n";
    OrvAPI_OIDList const &switches = signature.structSwitchOIDs;
    // A null array counts as an empty list whatever iNumOIDs says; the signature is then written
    // with no child elements.
    for (int32_t i = 0; switches.pOIDs != nullptr && i < switches.iNumOIDs; ++i) {
        out += "<structSwitchOID";
        teq::appendAttribute(out, "SessionID", hexId(switches.pOIDs[i].sessionId).c_str());
        out += " >";
        std::string const text = textOf(switches.pOIDs[i]);
        teq::appendElementText(out, text.c_str(), text.size());
        out += "</structSwitchOID>\n";
    }
    // The caller supplies the end tag with its line breaks. The text so far already ends in a line
    // break, so a closing that starts with one leaves a blank line before the tag.
    out += closing;
}

// A signature read from the request; the switch list is its own.
struct RequestSignature {
    // Its switch pointer leads into the vector below, so the object must stay alive during the
    // library call. A copy would keep pointing at the vector of the object it was copied from.
    OrvAPI_FabricSignature signature;
    std::vector<OID_t> switches;

    // The element must not be null, as its children are read directly.
    explicit RequestSignature(DOMElement *element)
    {
        std::memset(&signature, 0, sizeof signature);
        teq::copyOIDText(signature.structFabricOID, teq::fetchAttrValue(element, "structFabricOID"));
        signature.structFabricOID.sessionId = teq::extractSessionID(element);
        // Only direct children are visited. Text between the tags and elements of other names are
        // skipped, and the switches keep the order of the request.
        for (DOMNode *child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            if (child->getNodeType() != DOMNode::ELEMENT_NODE ||
                teq::localText(teq::DomText(child->getNodeName())) != "structSwitchOID")
                continue;
            switches.push_back(teq::textIdentifierOf(child));
        }
        // Set after the loop because push_back may move the array. Without switches the pointer is
        // null and the count 0, the same empty form the writer accepts.
        signature.structSwitchOIDs.pOIDs = switches.empty() ? nullptr : switches.data();
        signature.structSwitchOIDs.iNumOIDs = static_cast<int32_t>(switches.size());
    }
};

// Runs the tracing export once per element: an empty category (or, when
// fileNeeded, an empty file) ends the processing with -3; a failing call
// gets its piece and the processing goes on.
template <class Call>
int32_t eachTraceElement(DOMElement *root, std::string &out, bool fileNeeded, Call call)
{
    int32_t last = 0;
    for (DOMElement *element : teq::elementsByName(root, "OrvAPI_TraceID")) {
        std::string category = teq::fetchAttrValue(element, "pcTraceID");
        std::string file = fileNeeded ? teq::fetchAttrValue(element, "pcFile") : std::string();
        // The check is made element by element, so calls already made for earlier elements stay in
        // effect when a later one is refused.
        if (category.empty() || (fileNeeded && file.empty())) {
            emitFault(out, ERR_INVALID_PARAMETER);
            return ERR_INVALID_PARAMETER;
        }
        OrvAPI_TraceID id;
        std::memset(&id, 0, sizeof id);
        id.pcTraceID = &category[0];
        // When no file is needed, file is an empty string and the pointer leads to its terminating
        // zero; the stop call ignores it.
        int32_t const rc = call(&id, &file[0]);
        if (rc != 0) {
            out += "<OrvAPI_TraceID";
            teq::appendAttribute(out, "pcTraceID", category.c_str());
            out += " >";
            emitFault(out, rc);
            out += "</OrvAPI_TraceID>\n";
            // Keeps the latest failure: codes 0, 4, 0 return 4, although the last call succeeded.
            // Successful calls write nothing.
            last = rc;
        }
    }
    return last;
}

}  // namespace

int32_t TEQGetFabricSignature(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQGetFabricSignature", teq::kCommandSource);
    DOMElement *element = teq::requiredElement(root, "Fabric", out, ERR_INVALID_PARAMETER);
    if (element == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t fabric = teq::identifierOf(element);
    OrvAPI_FabricSignature *signature = nullptr;
    int32_t const rc = OrvAPI_GetFabricSignature(&fabric, &signature);
    teq::LibraryBlock<OrvAPI_FabricSignature> owned(signature);
    // A success without a signature takes the other branch and is answered with a block for code
    // 0, so out is not left empty.
    if (rc == 0 && signature != nullptr)
        emitSignature(out, *signature, "</OrvAPI_FabricSignature>\n");
    else
        emitFault(out, rc);
    return rc;
}

int32_t TEQSyncSession(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQSyncSession", teq::kCommandSource);
    DOMElement *element = teq::requiredElement(root, "Session", out, ERR_INVALID_PARAMETER);
    if (element == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t session = teq::identifierOf(element);
    OrvAPI_FabricSignature *signature = nullptr;
    int32_t const rc = OrvAPI_SyncSession(&session, &signature);
    teq::LibraryBlock<OrvAPI_FabricSignature> owned(signature);
    if (rc != 0)
        emitFault(out, rc);
    // Not an else of the test above: 501 writes the fault block first and then the signature, if
    // there is one. Code 0 without a signature writes nothing.
    if ((rc == 0 || rc == SUCCESS_NOT_PRIMARY_FCS) && signature != nullptr)
        emitSignature(out, *signature, "\n</OrvAPI_FabricSignature>\n");
    return rc;
}

int32_t TEQCompareFabricSignatures(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQCompareFabricSignatures", teq::kCommandSource);
    std::vector<DOMElement *> const elements = teq::elementsByName(root, "OrvAPI_FabricSignature");
    // Fewer than two signatures are refused before anything is parsed; elements after the second
    // are ignored.
    if (elements.size() < 2) {
        emitFault(out, ERR_INVALID_PARAMETER);
        return ERR_INVALID_PARAMETER;
    }
    RequestSignature first(elements[0]);
    RequestSignature second(elements[1]);
    // The outcome of the comparison is kept apart from the call's code. It is written only when rc
    // is 0, and the handler returns rc, so a caller finds the outcome in the answer text alone.
    int32_t result = 0;
    int32_t const rc = OrvAPI_CompareFabricSignatures(&first.signature, &second.signature, &result);
    if (rc == 0) {
        out += "<CompareFabricSignatures";
        teq::appendAttribute(out, "result", std::to_string(result).c_str());
        out += " />\n";
    } else {
        emitFault(out, rc);
    }
    return rc;
}

int32_t TEQStartTracing(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQStartTracing", teq::kCommandSource);
    // true makes pcFile mandatory: an element without it ends the request with -3.
    return eachTraceElement(root, out, true,
                            [](OrvAPI_TraceID *id, char *file) { return OrvAPI_StartTracing(id, file); });
}

int32_t TEQStopTracing(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQStopTracing", teq::kCommandSource);
    return eachTraceElement(root, out, false, [](OrvAPI_TraceID *id, char *) { return OrvAPI_StopTracing(id); });
}

int32_t TEQTrace(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQTrace", teq::kCommandSource);
    int32_t rc = 0;
    for (DOMElement *element : teq::elementsByName(root, "OrvAPI_Trace")) {
        std::string category = teq::fetchAttrValue(element, "pcTraceID");
        std::string message = teq::fetchAttrValue(element, "pcTraceMsg");
        OrvAPI_TraceID id;
        std::memset(&id, 0, sizeof id);
        id.pcTraceID = &category[0];
        rc = OrvAPI_Trace(&id, &message[0]);
        // Unlike start and stop, this writes a block for each message, successes included. A
        // request without trace elements writes nothing and returns 0.
        emitFault(out, rc);
    }
    return rc;
}
