/*
 * Hands out blocks of memory whose bodies sit behind a small header, and keeps a process-wide set
 * of the bodies now live. Allocation fills the header and records the body; a lookup or a free
 * consults the set under one mutex before it reads the header, so an unknown pointer is never
 * dereferenced. Freeing recurses through the same entry point for child blocks, choosing the
 * pointers to follow by the recorded kind. The size function is shared: allocation sizes the block
 * with it and freeing bounds its walk over the elements with it.
 */
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/ConxUtil.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

struct Header {
    uint32_t magic;
    uint32_t kind;
    uint32_t count;
    uint32_t pad;
};
static_assert(sizeof(Header) == 16, "header keeps bodies 16-byte aligned");

// Built on first use, so an allocation made while other static objects are still being constructed
// finds a working mutex.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::unordered_set<void const*>& liveBodies() {
    static auto* s = new std::unordered_set<void const*>();  // outlives static destruction
    return *s;
}

// The kinds whose body is a TnxListHead. Both the size and the walk in freeMemoryObject depend on
// this set, so a new list kind left out here would be sized in bytes and its elements never freed.
bool isListKind(uint32_t kind) {
    switch (kind) {
    case 3: case 5: case 8: case 12: case 14: case 23: case 25: case 27: case 29: case 32: case 33: case 34:
        return true;
    default:
        return false;
    }
}

std::atomic<TnxAllocFailureHook> g_failureHook{nullptr};

Header* headerOf(void* body) { return reinterpret_cast<Header*>(static_cast<char*>(body) - sizeof(Header)); }

}  // namespace

// The count is widened before multiplying, so a large count does not wrap in 32 bits on a 64-bit
// platform. Kind 18 adds its head to the entries: 3 entries take 3 * 16 + 16 = 64 bytes there.
size_t tnxBodySize(int kind, unsigned n) {
    size_t c = n;
    if (isListKind(static_cast<uint32_t>(kind))) return sizeof(TnxListHead) * c;
    switch (kind) {
    case 2: return sizeof(_CONX_DESCRIPTOR) * c;  // the session connection handle
    case 4: return 12 * c;
    case 31: return sizeof(TnxElem33) * c;
    case 6: return 260 * c;
    case 7: case 9: case 10: case 13: case 15: return 4 * c;
    case 11: case 22: return 16 * c;
    case 24: case 26: case 28: case 35: return sizeof(TnxRecord4) * c;
    case 30: return sizeof(TnxRecord30) * c;
    case 16: return 80 * c;
    case 17: return 48 * c;
    case 18: return 16 * c + sizeof(TnxRoute18);
    case 19: return 28 * c + 4;
    default: return c;  // kind 1
    }
}

void tnxSetAllocFailureHook(TnxAllocFailureHook hook) { g_failureHook.store(hook); }

void* tnxlibMemAlloc(int kind, unsigned count) {
    if (count == 0) return nullptr;
    TnxAllocFailureHook hook = g_failureHook.load();
    if (hook != nullptr && hook(kind, count)) return nullptr;
    // The kind is normalised before the size is computed, so the recorded kind and the allocated
    // size agree when the block is measured again on free.
    if (kind <= 0 || kind == 20 || kind == 21 || kind > 35) kind = 1;
    size_t size = tnxBodySize(kind, count);
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (h == nullptr) return nullptr;
    h->magic = TNX_BLOCK_MAGIC;
    h->kind = static_cast<uint32_t>(kind);
    h->count = count;
    h->pad = 0;
    void* body = h + 1;
    // This pointer leads into the same block, so freeMemoryObject does not treat it as a child.
    if (kind == 18) {
        auto* head = static_cast<TnxRoute18*>(body);
        head->elements = static_cast<char*>(body) + sizeof(TnxRoute18);
    }
    // Inserting can throw when memory runs out; the block is then released and the caller sees
    // null, as for a failed malloc.
    try {
        std::lock_guard<std::mutex> hold(registryMutex());
        liveBodies().insert(body);
    } catch (...) {
        std::free(h);
        return nullptr;
    }
    return body;
}

bool tnxBlockInfo(void const* body, int* kind, unsigned* count) {
    // The lock is held while the header is read: a block must leave the set under this mutex
    // before it is freed, so the header cannot vanish meanwhile.
    std::lock_guard<std::mutex> hold(registryMutex());
    if (body == nullptr || liveBodies().count(body) == 0) return false;
    Header const* h = reinterpret_cast<Header const*>(static_cast<char const*>(body) - sizeof(Header));
    if (kind) *kind = static_cast<int>(h->kind);
    if (count) *count = h->count;
    return true;
}

int freeMemoryObject(void* body) {
    if (body == nullptr) return TNX_ERR_NOT_A_BLOCK;
    {
        // Taking the body out of the record first makes a second free of the
        // same block (or a concurrent one) a refused foreign pointer.
        std::lock_guard<std::mutex> hold(registryMutex());
        if (liveBodies().erase(body) == 0) return TNX_ERR_NOT_A_BLOCK;
    }
    // The lock is already released here, because freeing a child takes the same non-recursive
    // mutex again.
    Header* h = headerOf(body);
    if (h->magic != TNX_BLOCK_MAGIC) return TNX_ERR_NOT_A_BLOCK;
    uint32_t kind = h->kind;
    unsigned count = h->count;
    auto freeChild = [](void* p) {
        if (p != nullptr) freeMemoryObject(p);  // a foreign child is refused; the parent goes all the same
    };
    if (isListKind(kind)) {
        auto* head = static_cast<TnxListHead*>(body);
        void* elements = head->elements;
        if (elements != nullptr) {
            int ekind = 0;
            unsigned ecount = 0;
            // The elements' own header tells how much room they have. A head claiming 5 elements
            // over a block of 2 is walked for 2, and a foreign elements pointer is not walked.
            bool known = tnxBlockInfo(elements, &ekind, &ecount);
            size_t room = known ? tnxBodySize(ekind, ecount) : 0;
            int32_t c = head->count;
            if (kind == 14 && known && room >= sizeof(void*)) {
                freeChild(*static_cast<void**>(elements));
            } else if (kind == 32 && known && c > 0) {
                auto* e = static_cast<TnxElem32*>(elements);
                size_t n = room / sizeof(TnxElem32);
                for (size_t i = 0; i < static_cast<size_t>(c) && i < n; ++i) {
                    freeChild(e[i].p2);
                    freeChild(e[i].p4);
                }
            } else if (kind == 33 && known && c > 0) {
                auto* e = static_cast<TnxElem33*>(elements);
                size_t n = room / sizeof(TnxElem33);
                for (size_t i = 0; i < static_cast<size_t>(c) && i < n; ++i) freeChild(e[i].p3);
            }
            // The elements go last, since the child pointers are read out of them.
            freeChild(elements);
        }
    } else if (kind == 31) {
        freeChild(static_cast<TnxElem33*>(body)->p3);
    } else if (kind == 24 || kind == 26 || kind == 28 || kind == 35) {
        freeChild(static_cast<TnxRecord4*>(body)->p4);
    } else if (kind == 30) {
        freeChild(static_cast<TnxRecord30*>(body)->p2);
        freeChild(static_cast<TnxRecord30*>(body)->p4);
    }
    (void)count;
    std::free(h);
    return 0;
}
