/*
 * Hands out request tags in turn from process-wide tables guarded by one mutex. A tag is free when
 * its in-use bit is clear and its rest time has passed; acquire sets the bit and both releases
 * clear it. Held ties the two to a scope and picks the kind of release at its end.
 */
#include "zelt/objects/AsyncRequestTags.h"

#include <array>
#include <bitset>
#include <chrono>
#include <mutex>

#include "rpc/ARPSettings.h"

namespace asynctags {

namespace {

std::mutex tagMutex;
uint32_t last = FIRST;  // the first request uses 17
std::bitset<LAST + 1> inUse;
std::array<int64_t, LAST + 1> restUntil{};  // monotonic ms; 0: not resting

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

uint32_t acquire() {
    std::lock_guard<std::mutex> hold(tagMutex);
    uint32_t tag = last;
    int64_t const now = nowMs();
    // One full turn of 255 - 16 + 1 = 240 tries, which ends on the last tag itself.
    for (uint32_t tries = 0; tries <= LAST - FIRST; ++tries) {
        tag = tag >= LAST ? FIRST : tag + 1;
        if (!inUse.test(tag) && restUntil[tag] <= now) {
            inUse.set(tag);
            last = tag;
            return tag;
        }
    }
    return 0;
}

void release(uint32_t tag) {
    // This also absorbs the 0 that a Held carries when acquire found no free tag.
    if (tag < FIRST || tag > LAST) return;
    std::lock_guard<std::mutex> hold(tagMutex);
    inUse.reset(tag);
}

void releaseResting(uint32_t tag, int64_t restMillis) {
    if (tag < FIRST || tag > LAST) return;
    std::lock_guard<std::mutex> hold(tagMutex);
    inUse.reset(tag);
    restUntil[tag] = nowMs() + (restMillis > 0 ? restMillis : 0);
}

Held::~Held() {
    if (rest_)
        releaseResting(tag_, static_cast<int64_t>(ARPSettings::messageAbandonSeconds()) * 1000);
    else
        release(tag_);
}

void setLast(uint32_t tag) {
    std::lock_guard<std::mutex> hold(tagMutex);
    if (tag >= FIRST && tag <= LAST) last = tag;
}

}  // namespace asynctags
