// The XML text of one event: an Event element, one element a line.
#include <cstdio>
#include <cstring>

#include "foundation/UnicodeText.h"
#include "zelt/events/EventManager.h"

namespace {

// Character data that an XML parser reads back as the text: the reserved
// characters as entities, control characters XML does not allow as "?", and
// bytes that are no UTF-8 as the reference of their Latin-1 value, so that
// the text is well-formed whatever a switch sent.
void appendText(std::string& out, char const* text, size_t max) {
    size_t n = strnlen(text, max);
    unsigned char const* p = reinterpret_cast<unsigned char const*>(text);
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? '?' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t len = utf::decodeUtf8(p + i, n - i, cp);
        if (len == 0) {
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#%u;", static_cast<unsigned>(c));
            out += ref;
            ++i;
            continue;
        }
        out.append(text + i, len);
        i += len;
    }
}

void element(std::string& out, char const* name, char const* text, size_t max) {
    out += '<';
    out += name;
    out += '>';
    appendText(out, text, max);
    out += "</";
    out += name;
    out += ">\n";
}

void number(std::string& out, char const* name, long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    element(out, name, buffer, sizeof buffer);
}

}  // namespace

void EventManager::getXmlEventString(EventMessage_t const* r, std::string& out, char const* host, int port) {
    out.clear();
    if (r == nullptr) return;
    out += "<Event>\n";
    element(out, "Date", r->date.text, sizeof r->date.text);
    element(out, "Time", r->time.text, sizeof r->time.text);
    if (host != nullptr && port > 0) {
        element(out, "Host", host, std::strlen(host));
        number(out, "Port", port);
    }
    number(out, "Code", r->code);
    number(out, "Subtype", r->subtype);
    number(out, "ID", r->eventId);
    element(out, "FabricOID", r->fabricOID.oid, sizeof r->fabricOID.oid);
    element(out, "Details", r->details.text, sizeof r->details.text);
    ObjTypeThresholdEvent const* kt = r->thresholdEvent;
    if (r->code == 6 && kt != nullptr) {
        out += "<Object>\n";
        element(out, "ObjectReference", kt->oid.oid, sizeof kt->oid.oid);
        number(out, "ObjectType", kt->objType);
        element(out, "SwitchOID", kt->switchOID.oid, sizeof kt->switchOID.oid);
        number(out, "KTClass", kt->ktClass);
        number(out, "KTArea", kt->ktArea);
        number(out, "KTIndex", kt->ktIndex);
        number(out, "ThreshEventType", kt->ktEventType);
        number(out, "ThreshEventValue", kt->ktEventValue);
        number(out, "ThreshEventState", kt->ktEventState);
        element(out, "ThreshEventTime", kt->ktEventTime.text, sizeof kt->ktEventTime.text);
        out += "</Object>\n";
    } else {
        // Also a threshold code without a threshold record (only an injected
        // record can be one) lists its affected objects.
        out += "<AffectedObject>\n";
        for (OID_t const* a = r->affectedObjects; a != nullptr && strnlen(a->oid, sizeof a->oid) != 0; ++a)
            element(out, "ObjectReference", a->oid, sizeof a->oid);
        out += "</AffectedObject>\n";
    }
    out += "</Event>\n";
}
