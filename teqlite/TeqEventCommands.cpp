// The XML commands of the event management: register a host and port as a
// socket client, remove every client, and take queued events by identifier
// range. The dispatcher writes the fault block of a non-zero result.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "zelt/events/EventManager.h"

using namespace xercesc;

namespace {

char const *const kEventSource = "orvaneacc/teqlite/teqdfwevnt";
int32_t const ERR_INVALID_PARAMETER = -3;
// A GetEvents request without its EventTarget: a code of its own that names
// no error, so the fault block's DetailString stays empty.
int32_t const NO_EVENT_TARGET = 2;

// An event identifier: a whole decimal number of 32 bits, a negative one
// taken as the unsigned identifier of its bits (-1 is the largest).
bool eventId(std::string const &text, uint32_t &id)
{
    return teq::numberOf(text, INT32_MIN, UINT32_MAX, id);
}

}  // namespace

int32_t TEQRegisterForEvents(DOMElement *root)
{
    teq::XmlTraceScope trace("TEQRegisterForEvents", kEventSource);
    DOMElement *destination = teq::fetchNodeByName(root, "EventDestination");
    if (destination == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const host = teq::fetchAttrValue(destination, "ipAddr");
    std::string const port = teq::fetchAttrValue(destination, "port");
    int number = 0;
    if (host.empty() || !teq::numberOf(port, INT32_MIN, INT32_MAX, number))
        return ERR_INVALID_PARAMETER;
    return RegisterForEvents(host.c_str(), number);
}

int32_t TEQUnRegisterForEvents(DOMElement *)
{
    teq::XmlTraceScope trace("TEQUnRegisterForEvents", kEventSource);
    return UnRegisterForEvents();
}

int32_t TEQGetEvents(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQGetEvents", kEventSource);
    DOMElement *target = teq::fetchNodeByName(root, "EventTarget");
    if (target == nullptr)
        return NO_EVENT_TARGET;
    uint32_t first = 1, last = 1;
    int32_t most = 0;
    std::string const start = teq::fetchAttrValue(target, "startEventId");
    std::string const end = teq::fetchAttrValue(target, "endEventId");
    std::string const max = teq::fetchAttrValue(target, "maxEvents");
    if ((!start.empty() && !eventId(start, first)) || (!end.empty() && !eventId(end, last)) ||
        (!max.empty() && !teq::numberOf(max, INT32_MIN, INT32_MAX, most)))
        return ERR_INVALID_PARAMETER;
    EventMessage_t **list = nullptr;
    int32_t const rc = GetEvents(first, last, most, &list);
    // Every record and the array are the handler's once handed over.
    struct Release {
        EventMessage_t **list;
        ~Release()
        {
            if (list == nullptr)
                return;
            for (EventMessage_t **p = list; *p != nullptr; ++p)
                orvFreeObject(*p);
            orvFreeObject(list);
        }
    } release{list};
    if (rc != 0)
        return rc;
    out += "<EventList>\n";
    for (EventMessage_t **p = list; p != nullptr && *p != nullptr; ++p) {
        std::string event;
        EventManager::getXmlEventString(*p, event, nullptr, -1);
        out += event;
    }
    out += "</EventList>\n";
    return 0;
}
