// The XML commands that start the library, list the fabrics discovery found,
// and open and close sessions. Passwords are used for the calls only, never
// written into an answer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

// Maps session requests onto library calls: each handler reads names, addresses and logins from
// the request, fills zeroed identifiers, makes one call and returns its code. Handlers that open a
// session write the resulting identifiers, while those that close one write the code as a fault
// block, even for 0. This first handler has no output parameter and reports through its return
// value alone. Library start passes a null list when the request has no address elements, and
// otherwise a list closed by an empty string.
int32_t TEQInitializeOrvane(DOMElement *root)
{
    teq::XmlTraceScope trace("TEQInitializeOrvane", teq::kCommandSource);
    std::vector<DOMElement *> const addresses = teq::elementsByName(root, "IPAddress");
    if (addresses.empty())
        return InitializeOrvane(nullptr);  // the hosts of the configuration file
    std::vector<std::string> hosts;
    for (DOMElement *address : addresses) {
        std::string host = teq::fetchAttrValue(address, "value");
        // Empty values are dropped because an empty string marks the end of the list: "a", "", "b"
        // would otherwise stop after "a". If every value is empty, the library gets a list with
        // just the end mark, not the null pointer used above.
        if (!host.empty())
            hosts.push_back(std::move(host));
    }
    std::vector<char *> list;
    // The pointers are collected in a second pass, once hosts has stopped growing; an earlier
    // pointer could be left dangling when the vector moves its strings.
    for (std::string &host : hosts)
        list.push_back(&host[0]);
    char empty[] = "";
    list.push_back(empty);  // the end of the list
    return InitializeOrvane(list.data());
}

int32_t TEQGetFabricIdentities(std::string &out)
{
    teq::XmlTraceScope trace("TEQGetFabricIdentities", teq::kCommandSource);
    FabricIdentitiesType *identities = nullptr;
    int32_t const rc = GetFabricIdentities(&identities);
    // The guard is set up before the code is tested, so both returns pass through its destructor,
    // after the array has been read.
    teq::LibraryBlock<FabricIdentitiesType> owned(identities);
    if (rc != 0) {
        emitApiError(out, static_cast<uint32_t>(rc));
        return rc;
    }
    // The array carries no count: an entry with an empty identifier text ends it, and a null
    // pointer counts as no entries.
    for (FabricIdentitiesType const *id = identities; id != nullptr && id->structOID.oid[0] != '\0'; ++id) {
        out += "\n<FabricReference OID=\"";
        teq::appendAttrField(out, id->structOID.oid, ORV_OID_TEXT_LEN);
        out += "\" IPAddress=\"";
        // Only the first proxy host is written. Without a host array the attribute is still there,
        // with an empty value.
        if (id->ppcProxyHosts != nullptr)
            teq::appendAttrText(out, id->ppcProxyHosts[0]);
        out += "\" />\n";
    }
    return 0;
}

// ---------------------------------------------------------------- sessions

namespace {

int32_t const ERR_INVALID_PARAMETER = -3;
// A nonzero code that still comes with a session: the handlers that test for it write the fault
// block and then the identifiers as well.
int32_t const SUCCESS_NO_ISL = 500;

void emitFault(std::string &out, int32_t rc)
{
    emitApiError(out, static_cast<uint32_t>(rc));
}

// "<name " identifier "/>\n", the identifier as the element writers write it.
void emitIdentifierLine(std::string &out, char const *name, OID_t const &oid)
{
    out += '<';
    out += name;
    out += ' ';
    XMLBuilder::FormXML_OID(&oid, out, false);
    out += "/>\n";
}

// "<Session OID=\"text\" SessionID=\"0x..\" />\n"
void emitSessionLine(std::string &out, OID_t const &session)
{
    out += "<Session";
    // The text is cut at the field's length first, so a field filled to its end without a
    // terminating zero is not read past.
    teq::appendAttribute(out, "OID", std::string(session.oid, strnlen(session.oid, ORV_OID_TEXT_LEN)).c_str());
    // Enough for any 32-bit value: "0x", eight digits and the terminating zero take 11 characters.
    // There is no padding, so 26 becomes 0x1a.
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", session.sessionId);
    teq::appendAttribute(out, "SessionID", id);
    out += " />\n";
}

}  // namespace

int32_t TEQEstablishFabricSession(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEstablishFabricSession", teq::kCommandSource);
    // requiredElement is given out and the code to report, so the handler just returns the same
    // code and adds no block of its own.
    DOMElement *reference = teq::requiredElement(root, "ObjectReference", out, ERR_INVALID_PARAMETER);
    if (reference == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t fabric;
    std::memset(&fabric, 0, sizeof fabric);
    std::string const text = teq::localText(teq::extractText(reference));
    std::size_t const start = text.find_first_not_of(' ');
    // Leading spaces are skipped: for two spaces before the text, start is 2. A text of spaces
    // only, or none at all, gives npos, and substr would throw on that, hence the empty string.
    teq::copyOIDText(fabric, start == std::string::npos ? std::string() : text.substr(start));
    // The login is looked up only once the reference is found, so a request lacking both is
    // answered for ObjectReference alone.
    DOMElement *login = teq::requiredElement(root, "Login", out, ERR_INVALID_PARAMETER);
    if (login == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const user = teq::fetchAttrValue(login, "name");
    std::string const password = teq::fetchAttrValue(login, "password");
    int32_t const rc = EstablishFabricSession(&fabric, user.c_str(), password.c_str());
    if (rc == 0)
        emitIdentifierLine(out, "Fabric", fabric);
    else
        emitFault(out, rc);
    return rc;
}

int32_t TEQCloseFabricSession(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQCloseFabricSession", teq::kCommandSource);
    OID_t session;
    std::memset(&session, 0, sizeof session);
    // A missing reference is not refused here: the zeroed identifier goes to the library, and its
    // answer decides what is reported.
    if (DOMElement *reference = teq::fetchNodeByName(root, "ObjectReference"))
        session = teq::textIdentifierOf(reference);
    int32_t const rc = CloseFabricSession(&session);
    emitFault(out, rc);
    return rc;
}

int32_t TEQCloseFabricSessions(std::string &out)
{
    teq::XmlTraceScope trace("TEQCloseFabricSessions", teq::kCommandSource);
    int32_t const rc = CloseFabricSessions();
    emitFault(out, rc);
    return rc;
}

int32_t TEQEstablishSession(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEstablishSession", teq::kCommandSource);
    DOMElement *element = teq::requiredElement(root, "OrvAPI_FabricIdentity", out, ERR_INVALID_PARAMETER);
    if (element == nullptr)
        return ERR_INVALID_PARAMETER;
    OrvAPI_FabricIdentity identity;
    // Only the fabric identifier's text is filled in afterwards. Zeroing leaves the switch and
    // proxy lists as null pointers with a count of 0, instead of stray values the library might
    // follow.
    std::memset(&identity, 0, sizeof identity);
    teq::copyOIDText(identity.structFabSig.structFabricOID, teq::fetchAttrValue(element, "fabricOID"));
    OID_t session;
    std::memset(&session, 0, sizeof session);
    int32_t const rc = OrvAPI_EstablishSession(&identity, &session);
    if (rc != 0)
        emitFault(out, rc);
    // This test is separate from the one above because the two overlap: 0 writes only the session
    // line, 500 writes the fault block and then the session line, and any other code only the
    // fault block.
    if (rc == 0 || rc == SUCCESS_NO_ISL)
        emitSessionLine(out, session);
    return rc;
}

int32_t TEQEstablishFabricSessionEx(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEstablishFabricSessionEx", teq::kCommandSource);
    DOMElement *element = teq::requiredElement(root, "Switch", out, ERR_INVALID_PARAMETER);
    if (element == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const address = teq::fetchAttrValue(element, "IPaddress");
    std::string const user = teq::fetchAttrValue(element, "LoginName");
    std::string const password = teq::fetchAttrValue(element, "Password");
    OID_t session;
    OID_t fabric;
    // Both identifiers are zeroed before the call, so the lines written afterwards never show
    // uninitialised memory.
    std::memset(&session, 0, sizeof session);
    std::memset(&fabric, 0, sizeof fabric);
    int32_t const rc =
        OrvAPI_EstablishFabricSessionEx(address.c_str(), user.c_str(), password.c_str(), &session, &fabric);
    if (rc != 0)
        emitFault(out, rc);
    // As with the plain session, 500 gives the fault block followed by the identifiers, here the
    // fabric's before the session's.
    if (rc == 0 || rc == SUCCESS_NO_ISL) {
        emitIdentifierLine(out, "Fabric", fabric);
        emitIdentifierLine(out, "Session", session);
    }
    return rc;
}

int32_t TEQCloseSession(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQCloseSession", teq::kCommandSource);
    DOMElement *element = teq::requiredElement(root, "Session", out, ERR_INVALID_PARAMETER);
    if (element == nullptr)
        return ERR_INVALID_PARAMETER;
    // A local copy, because the library takes the identifier by address.
    OID_t session = teq::identifierOf(element);
    int32_t const rc = OrvAPI_CloseSession(&session);
    emitFault(out, rc);
    return rc;
}

int32_t TEQCloseSessions(std::string &out)
{
    teq::XmlTraceScope trace("TEQCloseSessions", teq::kCommandSource);
    int32_t const rc = OrvAPI_CloseSessions();
    emitFault(out, rc);
    return rc;
}
