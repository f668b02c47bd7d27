// The request tags of the switch requests whose answers come back through the
// asynchronous-response receiver (logs, command listings): one allocator for
// all of them, handing out 16 to 255 in turn and skipping tags still in use,
// so two requests in flight never share a tag. A tag whose request gave up
// waiting rests until the receiver has stopped dropping what the switch
// still sends for it (the abandon time), so a late answer can never reach
// the next request that would take the same tag.
#ifndef ZELT_OBJECTS_ASYNCREQUESTTAGS_H
#define ZELT_OBJECTS_ASYNCREQUESTTAGS_H

#include <cstdint>

namespace asynctags {

const uint32_t FIRST = 16;
const uint32_t LAST = 255;

// What a request answers when every tag is in use: the receiver's "too many
// messages" (ERR_ARP_TOO_MANY_MESSAGES), a failure.
const int ERR_NO_FREE_TAG = -4016;

// The next free tag after the last one handed out (255 is followed by 16);
// 0 when all 240 are in use or resting.
uint32_t acquire();
void release(uint32_t tag);
// Releases a tag whose answer did not arrive whole: it is not handed out
// again for restMillis.
void releaseResting(uint32_t tag, int64_t restMillis);
// Sets the last tag handed out (tests).
void setLast(uint32_t tag);

// Holds a tag for a scope.
class Held {
public:
    Held() : tag_(acquire()) {}
    ~Held();
    Held(Held const&) = delete;
    Held& operator=(Held const&) = delete;
    uint32_t tag() const { return tag_; }
    // The request's answer may still come (it was given up, or its request
    // failed after the receiver was told to expect it): the tag rests for
    // the receiver's abandon time once released.
    void answerMayFollow() { rest_ = true; }

private:
    uint32_t tag_;
    bool rest_ = false;
};

}  // namespace asynctags

#endif
