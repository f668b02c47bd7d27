// A visitor of the elements of one array kind of a reply, told of each
// element as soon as it is decoded (or of each run of them, see takesRuns),
// before the next one is read from the stream: the caller works on what has
// arrived while the peer still sends the rest. The decoding and the record
// it fills are those of the reply's own XDR routine
// (rpc/remapi_xdr_bounds.h).
#ifndef RPC_REPLYELEMENTVISITOR_H
#define RPC_REPLYELEMENTVISITOR_H

#include <rpc/rpc.h>

class ReplyElementVisitor {
public:
    // The XDR routine of the elements visited.
    virtual xdrproc_t elementRoutine() const = 0;
    // Before each send of the call: a call sent again (a retry after a lost
    // connection) decodes a second answer from its start into 'record' (the
    // caller's result record: what the answer carries before an array is
    // decoded into it when the array's first element is visited).
    virtual void sendBegins(void const* record) noexcept = 0;
    // Element index of an array of count elements, just decoded; valid for
    // the length of this visit only. Must not throw.
    virtual void element(char const* element, u_int index, u_int count) noexcept = 0;
    // True for a visitor of elements of one unit each (characters, bytes,
    // 32-bit words) that is told of them in runs, through elements, so that
    // the array is still decoded in runs from the stream's buffer.
    virtual bool takesRuns() const noexcept { return false; }
    // The n elements from index on, first being the first of them (a run,
    // for a visitor that takes runs); valid for the length of this visit
    // only. Must not throw.
    virtual void elements(char const* first, u_int index, u_int n, u_int count) noexcept {
        (void)first, (void)index, (void)n, (void)count;
    }

protected:
    ~ReplyElementVisitor() = default;
};

#endif
