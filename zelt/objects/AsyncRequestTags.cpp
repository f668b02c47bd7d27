#include "zelt/objects/AsyncRequestTags.h"

#include <bitset>
#include <mutex>

namespace asynctags {

namespace {

std::mutex tagMutex;
uint32_t last = FIRST;  // the first request uses 17
std::bitset<LAST + 1> inUse;

}  // namespace

uint32_t acquire() {
    std::lock_guard<std::mutex> hold(tagMutex);
    uint32_t tag = last;
    for (uint32_t tries = 0; tries <= LAST - FIRST; ++tries) {
        tag = tag >= LAST ? FIRST : tag + 1;
        if (!inUse.test(tag)) {
            inUse.set(tag);
            last = tag;
            return tag;
        }
    }
    return 0;
}

void release(uint32_t tag) {
    if (tag < FIRST || tag > LAST) return;
    std::lock_guard<std::mutex> hold(tagMutex);
    inUse.reset(tag);
}

void setLast(uint32_t tag) {
    std::lock_guard<std::mutex> hold(tagMutex);
    if (tag >= FIRST && tag <= LAST) last = tag;
}

}  // namespace asynctags
