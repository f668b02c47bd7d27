/*
 * Bounded decoding of the switch RPC program's variable-length fields.
 *
 * The generated XDR routines of remapi.x are compiled with xdr_array,
 * xdr_bytes and xdr_string mapped onto the routines below. Encoding and
 * freeing are those of the RPC library; decoding refuses a count whose
 * memory would exceed the decode limit before allocating anything, so a
 * damaged or hostile reply cannot make the library allocate gigabytes.
 */
#ifndef ORVANE_RPC_REMAPI_XDR_BOUNDS_H
#define ORVANE_RPC_REMAPI_XDR_BOUNDS_H

#include <stddef.h>
#include <rpc/rpc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Default limit: 64 MiB of memory for one decoded text, byte block or array. */
#define ORV_XDR_DEFAULT_DECODE_LIMIT ((size_t)64 * 1024 * 1024)

/* Current limit in bytes of memory for one decoded field. */
size_t orv_xdr_decode_limit(void);

/* Sets the limit (0 restores the default); returns the previous limit. */
size_t orv_xdr_set_decode_limit(size_t bytes);

bool_t orv_xdr_array(XDR *xdrs, char **addrp, u_int *sizep, u_int maxsize,
                     u_int elsize, xdrproc_t elproc);
bool_t orv_xdr_bytes(XDR *xdrs, char **cpp, u_int *sizep, u_int maxsize);
bool_t orv_xdr_string(XDR *xdrs, char **cpp, u_int maxsize);

#ifdef __cplusplus
}
#endif

#endif
