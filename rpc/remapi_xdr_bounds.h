/*
 * Bounded decoding of the switch RPC program's variable-length fields.
 *
 * The generated XDR routines of remapi.x are compiled with xdr_array,
 * xdr_bytes, xdr_string and xdr_vector mapped onto the routines below. Encoding and
 * freeing are those of the RPC library; decoding refuses a count whose
 * memory would exceed the decode limit before allocating anything, so a
 * damaged or hostile reply cannot make the library allocate gigabytes.
 *
 * Within a reply budget (every reply of a remote call: the client stubs run
 * through orv_remapi_clnt_call; any other decode through orv_xdr_decode_reply)
 * the limit holds for the whole reply, not for each field: every allocation
 * of the decode is charged against one budget, at its size plus the
 * allocator's own cost of a block (ORV_XDR_ALLOCATION_COST), so that a
 * reply of millions of tiny texts cannot take many times its size in memory
 * either. Outside a budget the limit holds per field.
 */
#ifndef ORVANE_RPC_REMAPI_XDR_BOUNDS_H
#define ORVANE_RPC_REMAPI_XDR_BOUNDS_H

#include <stddef.h>
#include <rpc/rpc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Default limit: 64 MiB of memory for one decoded reply (or field). */
#define ORV_XDR_DEFAULT_DECODE_LIMIT ((size_t)64 * 1024 * 1024)

/* What one allocation costs beyond its size: the allocator's header and
 * rounding of a small block. */
#define ORV_XDR_ALLOCATION_COST ((size_t)32)

/* Current limit in bytes of memory for one decoded reply (or field). */
size_t orv_xdr_decode_limit(void);

/* Sets the limit (0 restores the default); returns the previous limit. */
size_t orv_xdr_set_decode_limit(size_t bytes);

/* Opens a reply budget of the decode limit on the calling thread and answers
 * the budget it replaces (budgets nest); orv_xdr_budget_end restores it. */
struct orv_xdr_budget {
    int active;
    size_t left;
};
struct orv_xdr_budget orv_xdr_budget_begin(void);
void orv_xdr_budget_end(struct orv_xdr_budget previous);
/* Memory still available to the open budget of the calling thread (the
 * limit when none is open). */
size_t orv_xdr_budget_left(void);

/* Decodes one reply record with proc under a budget of its own. */
bool_t orv_xdr_decode_reply(xdrproc_t proc, XDR *xdrs, void *record);

/*
 * A visitor of the calling thread, told of each element of an array of one
 * element routine (elproc) as soon as orv_xdr_array has decoded it, before
 * the next one is read: index, the array's length, the element (valid for
 * the length of the visit only: the array may move as it grows). The
 * decoding itself is unchanged: what the visit does cannot fail it. The
 * visitor is cleared for the length of each visit (a decoding inside a
 * visit is not visited).
 */
typedef void (*orv_xdr_element_visit)(void *context, const char *element,
                                      u_int index, u_int count);
/* A visitor of the elements an array is read in runs of (one unit each, or
 * a WWN's eight): told of the n elements from index on, first being the
 * first of them, as each run is decoded (a run of one where the buffer
 * holds less); the array is then still read in runs from the stream's
 * buffer. */
typedef void (*orv_xdr_run_visit)(void *context, const char *first,
                                  u_int index, u_int n, u_int count);
struct orv_xdr_visitor {
    xdrproc_t elproc;
    orv_xdr_element_visit visit;
    void *context;
    orv_xdr_run_visit visit_run;  /* NULL: visit, element by element */
};
/* Sets the calling thread's visitor (NULL: none); answers the previous. */
const struct orv_xdr_visitor *orv_xdr_set_visitor(const struct orv_xdr_visitor *visitor);

bool_t orv_xdr_array(XDR *xdrs, char **addrp, u_int *sizep, u_int maxsize,
                     u_int elsize, xdrproc_t elproc);
bool_t orv_xdr_bytes(XDR *xdrs, char **cpp, u_int *sizep, u_int maxsize);
/* Fixed vectors: those of characters, bytes and 32-bit integers are decoded
 * from the stream's buffer in one pass where it holds them whole, and freed
 * with nothing to do; every other vector, and every encoding, is the RPC
 * library's. */
bool_t orv_xdr_vector(XDR *xdrs, char *basep, u_int nelem, u_int elemsize,
                      xdrproc_t elproc);
bool_t orv_xdr_string(XDR *xdrs, char **cpp, u_int maxsize);

#ifdef __cplusplus
}
#endif

#endif
