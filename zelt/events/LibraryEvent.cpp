/*
 * Fills a zeroed event record on the stack and passes it to the event manager's callback on the
 * caller's thread, so the record and its one-entry object list stay valid for the whole call.
 */
#include "zelt/events/LibraryEvent.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "zelt/events/EventManager.h"

void postLibraryEvent(std::string const& fabric, OID_t const& affected, int32_t code, int32_t subtype,
                      std::string const& details) {
    EventManager* events = EventManager::instance();
    if (events == nullptr) return;
    EventMessage_t record;
    std::memset(&record, 0, sizeof record);
    OID_t list[2];
    std::memset(list, 0, sizeof list);
    list[0] = affected;
    std::memcpy(record.fabricOID.oid, fabric.data(), std::min(fabric.size(), sizeof record.fabricOID.oid - 1));
    // One byte is held back so the zeroed field keeps its closing zero, which length doesn't
    // count.
    size_t n = std::min(details.size(), sizeof record.details.text - 1);
    std::memcpy(record.details.text, details.data(), n);
    record.details.length = static_cast<uint32_t>(n);
    record.code = code;
    record.subtype = subtype;
    record.affectedObjects = list;
    EventManager::getTimeInfo(static_cast<long>(std::time(nullptr)), record.date, record.time, false);
    events->eventCallback(&record);
}
