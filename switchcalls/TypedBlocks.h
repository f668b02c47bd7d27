// Typed blocks: every result of the switch-call layer is a block whose header
// records the kind of record the body holds and how many, so that one
// function frees any result together with the blocks its lists point to.
//
// The header (magic 0xbcdfab05, kind, count) is padded to 16 bytes so that
// bodies are aligned for the pointers they hold. Live bodies are recorded, so
// freeing a pointer that is not a live body is refused (-10004) without
// reading any memory in front of it.
#ifndef SWITCHCALLS_TYPEDBLOCKS_H
#define SWITCHCALLS_TYPEDBLOCKS_H

#include <cstddef>
#include <cstdint>

const uint32_t TNX_BLOCK_MAGIC = 0xbcdfab05u;
const int TNX_ERR_NOT_A_BLOCK = -10004;

// Body layouts of the kinds whose bodies hold pointers (natural 64-bit
// layout; the 32-bit words keep their order).
struct TnxListHead {           // kinds 3, 5, 8, 12, 14, 23, 25, 27, 29, 32, 33, 34
    int32_t count;
    void* elements;
};
struct TnxElem32 {             // kind 32 elements: pointers in words 2 and 4
    int32_t w1;
    void* p2;
    int32_t w3;
    void* p4;
};
struct TnxElem33 {             // kind 33 elements and kind 31 records: pointer in word 3
    int32_t w1;
    int32_t w2;
    void* p3;
};
struct TnxRecord4 {            // kinds 24, 26, 28, 35: pointer in word 4
    int32_t w1;
    int32_t w2;
    int32_t w3;
    void* p4;
};
struct TnxRecord30 {           // kind 30: pointers in words 2 and 4
    int32_t w1;
    void* p2;
    int32_t w3;
    void* p4;
};
struct TnxRoute18 {            // kind 18 head, followed by the elements
    int32_t w1;
    void* elements;            // the body's first element
};

// Size of a body of that kind and count (the kind as it will be recorded).
size_t tnxBodySize(int kind, unsigned count);
// The body of a new block, not cleared; null for count 0 or no memory.
// Kinds 0, 20, 21 and above 35 are recorded as kind 1 with count bytes.
void* tnxlibMemAlloc(int kind, unsigned count);
// Frees a block and, by its kind, the blocks it points to: 0, or -10004 for
// null or a pointer that is not the body of a live block.
int freeMemoryObject(void* body);
// Kind and count of a live block; false for anything else.
bool tnxBlockInfo(void const* body, int* kind, unsigned* count);

// Tests of the memory-exhaustion paths: while a hook is set, it is asked
// before each allocation and a true answer makes tnxlibMemAlloc give null as
// if memory had run out. Null removes the hook.
typedef bool (*TnxAllocFailureHook)(int kind, unsigned count);
void tnxSetAllocFailureHook(TnxAllocFailureHook hook);

#endif
