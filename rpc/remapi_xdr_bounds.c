/*
 * Bounded decoding of variable-length fields for the generated XDR routines
 * of remapi.x (see remapi_xdr_bounds.h). The build compiles remapi_xdr.c with
 * xdr_array, xdr_bytes and xdr_string defined to the orv_ names below; this
 * file itself calls the RPC library's originals.
 *
 * Fixed vectors of characters, bytes and 32-bit integers (names, WWNs,
 * tables) are decoded word by word straight from the stream's buffer where
 * the stream holds them in one piece, and need nothing freed.
 *
 * Decoding keeps the RPC library's contract: storage the caller cleared is
 * allocated afresh, a failure part way leaves what was decoded so far in the
 * record, and xdr_free releases it. Within a reply budget every allocation
 * is charged to the budget before it is made.
 */
#include "rpc/remapi_xdr_bounds.h"

#include "remapi.h"

#include <limits.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static _Atomic size_t decode_limit = ORV_XDR_DEFAULT_DECODE_LIMIT;

size_t orv_xdr_decode_limit(void)
{
    return atomic_load(&decode_limit);
}

size_t orv_xdr_set_decode_limit(size_t bytes)
{
    if (bytes == 0)
        bytes = ORV_XDR_DEFAULT_DECODE_LIMIT;
    return atomic_exchange(&decode_limit, bytes);
}

/* The reply budget of the calling thread (inactive outside a reply). */
static _Thread_local struct orv_xdr_budget current_budget = {0, 0};

struct orv_xdr_budget orv_xdr_budget_begin(void)
{
    struct orv_xdr_budget previous = current_budget;
    current_budget.active = 1;
    current_budget.left = orv_xdr_decode_limit();
    return previous;
}

void orv_xdr_budget_end(struct orv_xdr_budget previous)
{
    current_budget = previous;
}

size_t orv_xdr_budget_left(void)
{
    return current_budget.active ? current_budget.left : orv_xdr_decode_limit();
}

bool_t orv_xdr_decode_reply(xdrproc_t proc, XDR *xdrs, void *record)
{
    struct orv_xdr_budget previous = orv_xdr_budget_begin();
    bool_t ok = (*proc)(xdrs, record);
    orv_xdr_budget_end(previous);
    return ok;
}

/* Charges bytes more of memory (a new block also its allocation cost) to the
 * open budget; false, with nothing charged, when they do not fit. Without a
 * budget everything fits. */
static int charge(size_t bytes, int newBlock)
{
    size_t cost;
    if (!current_budget.active)
        return 1;
    cost = bytes + (newBlock ? ORV_XDR_ALLOCATION_COST : 0);
    if (cost < bytes || cost > current_budget.left)
        return 0;
    current_budget.left -= cost;
    return 1;
}

/* True when count elements of elsize bytes stay within the decode limit. */
static int within_limit(u_int count, size_t elsize)
{
    size_t limit = orv_xdr_decode_limit();
    if (elsize == 0)
        elsize = 1;
    return (size_t)count <= limit / elsize;
}

/* First allocation of a decoded array or byte block, grown by doubling as
 * elements actually arrive, so a count that the data does not back up costs
 * no more memory than the data that came. */
#define FIRST_CHUNK_BYTES 4096u

static u_int word_element(xdrproc_t elproc, u_int elemsize);

/* Elements of one unit each from n units of the stream's buffer: an element
 * of one byte keeps the unit's low 8 bits, one of four the whole unit. */
static void take_units(const unsigned char *units, char *target, u_int n, u_int width)
{
    u_int i;

    for (i = 0; i < n; i++) {
        const unsigned char *u = units + (size_t)i * 4;
        uint32_t value = ((uint32_t)u[0] << 24) | ((uint32_t)u[1] << 16) | ((uint32_t)u[2] << 8) | u[3];
        if (width == 1)
            target[i] = (char)(unsigned char)value;
        else
            memcpy(target + (size_t)i * 4, &value, 4);
    }
}

/* Decodes up to n elements of per units each (one for the elements of
 * word_element, more for those of byte_vector_element) straight from the
 * stream's own buffer, as many whole elements as it holds in one piece
 * (halving the request until they fit); answers how many, 0 when not one is
 * there (the element routine then reads the next, refilling the buffer). */
static u_int inline_elements(XDR *xdrs, char *target, u_int n, u_int per, u_int width)
{
    const unsigned char *units;
    u_int want;

    for (want = n; want > 0; want /= 2) {
        units = (const unsigned char *)XDR_INLINE(xdrs, want * per * 4);
        if (units == NULL)
            continue;
        take_units(units, target, want * per, width);
        return want;
    }
    return 0;
}

/* The most units taken from the stream's buffer at once. */
#define INLINE_UNITS 4096u

/* The element routines an array is read in runs of whole elements for: each
 * element a fixed vector of one-byte units (a WWN, eight), which holds no
 * memory; the units an element takes, 0 for every other routine. */
static u_int byte_vector_element(xdrproc_t elproc, u_int elsize)
{
    if (elsize == sizeof(pwwn_t) && elproc == (xdrproc_t)xdr_pwwn_t)
        return sizeof(pwwn_t);
    return 0;
}

static _Thread_local const struct orv_xdr_visitor *current_visitor = NULL;

const struct orv_xdr_visitor *orv_xdr_set_visitor(const struct orv_xdr_visitor *visitor)
{
    const struct orv_xdr_visitor *previous = current_visitor;
    current_visitor = visitor;
    return previous;
}

/* The thread's visitor of elproc's elements; NULL when none. */
static const struct orv_xdr_visitor *visitor_of(xdrproc_t elproc)
{
    const struct orv_xdr_visitor *visitor = current_visitor;
    return visitor != NULL && visitor->elproc == elproc ? visitor : NULL;
}

/* Tells the thread's visitor of elproc, if any, of the n elements from index
 * on of an array of count, first being the first of them: in one visit when
 * it takes runs, else one visit each. */
static void visit_elements(xdrproc_t elproc, const char *first, u_int elsize, u_int index, u_int n, u_int count)
{
    const struct orv_xdr_visitor *visitor = visitor_of(elproc);
    u_int k;
    if (visitor == NULL)
        return;
    current_visitor = NULL;
    if (visitor->visit_run != NULL)
        (*visitor->visit_run)(visitor->context, first, index, n, count);
    else if (visitor->visit != NULL)
        for (k = 0; k < n; k++)
            (*visitor->visit)(visitor->context, first + (size_t)k * elsize, index + k, count);
    current_visitor = visitor;
}

static void visit_element(xdrproc_t elproc, const char *element, u_int index, u_int count)
{
    visit_elements(elproc, element, 0, index, 1, count);
}

bool_t orv_xdr_array(XDR *xdrs, char **addrp, u_int *sizep, u_int maxsize,
                     u_int elsize, xdrproc_t elproc)
{
    u_int count, cap = 0, i;
    /* Elements read in runs from the buffer: per units each, of width bytes
     * (width 0: element by element). */
    u_int width = word_element(elproc, elsize);
    u_int per = width != 0 ? 1 : byte_vector_element(elproc, elsize);
    const struct orv_xdr_visitor *visitor = visitor_of(elproc);
    char *target;

    if (per != 0 && width == 0)
        width = 1;
    if (xdrs->x_op == XDR_FREE && width != 0) {
        /* Elements of one unit, or of a fixed vector of them, hold no
         * memory: the block alone is freed, as the RPC library frees it
         * after visiting each element. */
        free(*addrp);
        *addrp = NULL;
        return TRUE;
    }
    if (xdrs->x_op != XDR_DECODE)
        return xdr_array(xdrs, addrp, sizep, maxsize, elsize, elproc);

    if (!xdr_u_int(xdrs, &count))
        return FALSE;
    if (count > maxsize || !within_limit(count, elsize))
        return FALSE;
    if (count == 0) {
        *sizep = 0;
        return TRUE;
    }
    /* A visitor that watches the elements one by one gets them so. */
    if (visitor != NULL && visitor->visit_run == NULL)
        width = 0;

    target = *addrp;
    if (target != NULL) {
        /* storage supplied by the caller, as the RPC library allows */
        *sizep = count;
        for (i = 0; i < count; i++) {
            if (!(*elproc)(xdrs, target + (size_t)i * elsize))
                return FALSE;
            visit_element(elproc, target + (size_t)i * elsize, i, count);
        }
        return TRUE;
    }

    *sizep = 0;
    for (i = 0; i < count; i++) {
        if (i == cap) {
            u_int want = cap ? cap * 2 : FIRST_CHUNK_BYTES / (elsize ? elsize : 1);
            char *grown;
            if (want == 0)
                want = 1;
            if (want > count || want < cap)
                want = count;
            if (!charge((size_t)(want - cap) * elsize, cap == 0))
                return FALSE;       /* the reply would pass its budget */
            grown = (char *)realloc(target, (size_t)want * elsize);
            if (grown == NULL)
                return FALSE;       /* *addrp and *sizep still describe target */
            memset(grown + (size_t)cap * elsize, 0, (size_t)(want - cap) * elsize);
            target = grown;
            *addrp = target;
            cap = want;
            *sizep = cap;           /* elements not decoded yet are zero */
        }
        if (width != 0) {
            /* Such elements are read in runs from the buffer. */
            u_int run = cap - i < INLINE_UNITS / per ? cap - i : INLINE_UNITS / per;
            u_int got = inline_elements(xdrs, target + (size_t)i * elsize, run, per, width);
            if (got != 0) {
                visit_elements(elproc, target + (size_t)i * elsize, elsize, i, got, count);
                i += got - 1;
                continue;
            }
        }
        if (!(*elproc)(xdrs, target + (size_t)i * elsize))
            return FALSE;           /* xdr_free releases the partial array */
        visit_element(elproc, target + (size_t)i * elsize, i, count);
    }
    return TRUE;
}

/* Reads size bytes into a buffer that grows with the data (extra bytes
 * reserved at its end); on failure nothing stays allocated. */
static bool_t read_growing(XDR *xdrs, char **out, u_int size, size_t extra)
{
    size_t have = 0, cap = 0;
    char *buf = NULL;

    while (have < size) {
        size_t chunk;
        if (have == cap) {
            size_t want = cap ? cap * 2 : FIRST_CHUNK_BYTES;
            char *grown;
            if (want > size)
                want = size;
            if (!charge(want - cap + (cap == 0 ? extra : 0), cap == 0)) {
                free(buf);
                return FALSE;
            }
            grown = (char *)realloc(buf, want + extra);
            if (grown == NULL) {
                free(buf);
                return FALSE;
            }
            buf = grown;
            cap = want;
        }
        /* every chunk but the last is a multiple of 4, so padding is read
         * only after the last one */
        chunk = cap - have;
        if (!xdr_opaque(xdrs, buf + have, (u_int)chunk)) {
            free(buf);
            return FALSE;
        }
        have += chunk;
    }
    *out = buf;
    return TRUE;
}

bool_t orv_xdr_bytes(XDR *xdrs, char **cpp, u_int *sizep, u_int maxsize)
{
    u_int size;
    char *sp;

    if (xdrs->x_op != XDR_DECODE)
        return xdr_bytes(xdrs, cpp, sizep, maxsize);

    if (!xdr_u_int(xdrs, &size))
        return FALSE;
    if (size > maxsize || !within_limit(size, 1))
        return FALSE;
    *sizep = size;
    if (size == 0)
        return TRUE;
    if (*cpp != NULL)
        return xdr_opaque(xdrs, *cpp, size);
    if (!read_growing(xdrs, &sp, size, 0))
        return FALSE;
    *cpp = sp;
    return TRUE;
}

bool_t orv_xdr_string(XDR *xdrs, char **cpp, u_int maxsize)
{
    u_int size;
    char *sp;

    if (xdrs->x_op == XDR_ENCODE && *cpp == NULL)
        return FALSE;               /* an absent text cannot be sent */
    if (xdrs->x_op != XDR_DECODE)
        return xdr_string(xdrs, cpp, maxsize);

    if (!xdr_u_int(xdrs, &size))
        return FALSE;
    /* one byte more for the terminating NUL */
    if (size > maxsize || size == UINT_MAX || !within_limit(size + 1, 1))
        return FALSE;
    if (*cpp != NULL) {
        (*cpp)[size] = '\0';
        return xdr_opaque(xdrs, *cpp, size);
    }
    if (size == 0) {
        if (!charge(1, 1))
            return FALSE;
        sp = (char *)malloc(1);
    } else if (!read_growing(xdrs, &sp, size, 1)) {
        return FALSE;
    }
    if (sp == NULL)
        return FALSE;
    sp[size] = '\0';
    *cpp = sp;
    return TRUE;
}

/* The element routines a vector is read word by word for: one unit per
 * element, an element of one byte keeping the unit's low 8 bits (as the RPC
 * library's routines keep them) and one of four bytes the whole unit. 0 for
 * every other routine. */
static u_int word_element(xdrproc_t elproc, u_int elemsize)
{
    if (elemsize == 1 && (elproc == (xdrproc_t)xdr_char || elproc == (xdrproc_t)xdr_u_char))
        return 1;
    if (elemsize == 4 && (elproc == (xdrproc_t)xdr_int || elproc == (xdrproc_t)xdr_u_int))
        return 4;
    return 0;
}

bool_t orv_xdr_vector(XDR *xdrs, char *basep, u_int nelem, u_int elemsize,
                      xdrproc_t elproc)
{
    u_int width = word_element(elproc, elemsize);
    const unsigned char *units;

    if (width == 0 || xdrs->x_op == XDR_ENCODE)
        return xdr_vector(xdrs, basep, nelem, elemsize, elproc);
    if (xdrs->x_op == XDR_FREE)
        return TRUE;                /* such elements hold no memory */
    if (nelem > UINT_MAX / 4)
        return xdr_vector(xdrs, basep, nelem, elemsize, elproc);
    /* The stream's own buffer, when it holds all the units in one piece;
     * otherwise (a record split across fragments) nothing is taken and the
     * elements are read one by one. */
    units = (const unsigned char *)XDR_INLINE(xdrs, nelem * 4);
    if (units == NULL)
        return xdr_vector(xdrs, basep, nelem, elemsize, elproc);
    take_units(units, basep, nelem, width);
    return TRUE;
}
