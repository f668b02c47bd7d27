// The events waiting for one consumer (the callbacks' delivery thread, the raw
// listeners' thread, one socket client): a first-in-first-out list bounded by
// the setting EventSettings::pendingEventLimit. When it is full the oldest
// entry makes room for the newest, so a consumer that cannot keep up loses
// its oldest events and memory stays bounded; every such drop is counted.
// The owner guards the list with its own lock.
#ifndef ZELT_EVENTS_EVENTBACKLOG_H
#define ZELT_EVENTS_EVENTBACKLOG_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "zelt/events/EventSettings.h"

// Traces a drop of the consumer named 'who' (category Vstl_Eventing): the
// first drop and then every thousandth, with the number dropped so far.
void traceEventDrop(std::string const& who, uint64_t droppedSoFar);

template <class T>
class EventBacklog {
public:
    // Appends the entry; when the list was full, the oldest is moved into
    // *dropped (which the caller releases) and true is returned.
    bool push(T&& entry, T* dropped) {
        bool full = false;
        size_t limit = static_cast<size_t>(EventSettings::pendingEventLimit.get());
        if (entries_.size() >= limit && !entries_.empty()) {
            *dropped = std::move(entries_.front());
            entries_.pop_front();
            ++drops_;
            full = true;
        }
        entries_.push_back(std::move(entry));
        return full;
    }
    // Takes the oldest entry; false when there is none.
    bool pop(T& out) {
        if (entries_.empty()) return false;
        out = std::move(entries_.front());
        entries_.pop_front();
        return true;
    }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    uint64_t drops() const { return drops_; }
    // Hands every entry over to the caller, oldest first.
    std::deque<T> takeAll() {
        std::deque<T> all;
        all.swap(entries_);
        return all;
    }

private:
    std::deque<T> entries_;
    uint64_t drops_ = 0;
};

#endif
