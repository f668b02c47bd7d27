/*
 * Bounded decoding of variable-length fields for the generated XDR routines
 * of remapi.x (see remapi_xdr_bounds.h). The build compiles remapi_xdr.c with
 * xdr_array, xdr_bytes and xdr_string defined to the orv_ names below; this
 * file itself calls the RPC library's originals.
 *
 * Decoding keeps the RPC library's contract: storage the caller cleared is
 * allocated afresh, a failure part way leaves what was decoded so far in the
 * record, and xdr_free releases it.
 */
#include "rpc/remapi_xdr_bounds.h"

#include <limits.h>
#include <stdatomic.h>
#include <stdlib.h>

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

/* True when count elements of elsize bytes stay within the decode limit. */
static int within_limit(u_int count, size_t elsize)
{
    size_t limit = orv_xdr_decode_limit();
    if (elsize == 0)
        elsize = 1;
    return (size_t)count <= limit / elsize;
}

bool_t orv_xdr_array(XDR *xdrs, char **addrp, u_int *sizep, u_int maxsize,
                     u_int elsize, xdrproc_t elproc)
{
    u_int count, i;
    char *target;

    if (xdrs->x_op != XDR_DECODE)
        return xdr_array(xdrs, addrp, sizep, maxsize, elsize, elproc);

    if (!xdr_u_int(xdrs, &count))
        return FALSE;
    if (count > maxsize || !within_limit(count, elsize))
        return FALSE;
    *sizep = count;
    if (count == 0)
        return TRUE;

    target = *addrp;
    if (target == NULL) {
        target = (char *)calloc(count, elsize);
        if (target == NULL)
            return FALSE;
        *addrp = target;
    }
    for (i = 0; i < count; i++) {
        if (!(*elproc)(xdrs, target + (size_t)i * elsize))
            return FALSE;           /* xdr_free releases the partial array */
    }
    return TRUE;
}

bool_t orv_xdr_bytes(XDR *xdrs, char **cpp, u_int *sizep, u_int maxsize)
{
    u_int size;
    char *sp;
    int allocated = 0;

    if (xdrs->x_op != XDR_DECODE)
        return xdr_bytes(xdrs, cpp, sizep, maxsize);

    if (!xdr_u_int(xdrs, &size))
        return FALSE;
    if (size > maxsize || !within_limit(size, 1))
        return FALSE;
    *sizep = size;
    if (size == 0)
        return TRUE;

    sp = *cpp;
    if (sp == NULL) {
        sp = (char *)malloc(size);
        if (sp == NULL)
            return FALSE;
        *cpp = sp;
        allocated = 1;
    }
    if (!xdr_opaque(xdrs, sp, size)) {
        if (allocated) {
            free(sp);
            *cpp = NULL;
        }
        return FALSE;
    }
    return TRUE;
}

bool_t orv_xdr_string(XDR *xdrs, char **cpp, u_int maxsize)
{
    u_int size;
    char *sp;
    int allocated = 0;

    if (xdrs->x_op == XDR_ENCODE && *cpp == NULL)
        return FALSE;               /* an absent text cannot be sent */
    if (xdrs->x_op != XDR_DECODE)
        return xdr_string(xdrs, cpp, maxsize);

    if (!xdr_u_int(xdrs, &size))
        return FALSE;
    /* one byte more for the terminating NUL */
    if (size > maxsize || size == UINT_MAX || !within_limit(size + 1, 1))
        return FALSE;

    sp = *cpp;
    if (sp == NULL) {
        sp = (char *)malloc((size_t)size + 1);
        if (sp == NULL)
            return FALSE;
        *cpp = sp;
        allocated = 1;
    }
    sp[size] = '\0';
    if (!xdr_opaque(xdrs, sp, size)) {
        if (allocated) {
            free(sp);
            *cpp = NULL;
        }
        return FALSE;
    }
    return TRUE;
}
