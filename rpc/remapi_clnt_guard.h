/*
 * Remote call used by the generated client stubs of remapi.x.
 *
 * The build compiles remapi_clnt.c with this header included first and
 * ORV_REMAPI_GUARD_STUBS defined, which routes every stub's clnt_call
 * through orv_remapi_clnt_call. That call first sizes the argument with its
 * XDR routine: an argument that cannot be encoded (a null text, a text over
 * its limit, a union code without a body) fails with RPC_CANTENCODEARGS and
 * nothing at all is sent, where the RPC library would flush the part it had
 * encoded. Every other call goes to the RPC library unchanged, its reply
 * decoded within one memory budget (remapi_xdr_bounds.h).
 */
#ifndef ORVANE_RPC_REMAPI_CLNT_GUARD_H
#define ORVANE_RPC_REMAPI_CLNT_GUARD_H

#include <rpc/rpc.h>

#ifdef __cplusplus
extern "C" {
#endif

enum clnt_stat orv_remapi_clnt_call(CLIENT *clnt, rpcproc_t proc,
                                    xdrproc_t xargs, void *argsp,
                                    xdrproc_t xres, void *resp,
                                    struct timeval timeout);

#ifdef __cplusplus
}
#endif

#ifdef ORV_REMAPI_GUARD_STUBS
#undef clnt_call
#define clnt_call(rh, proc, xargs, argsp, xres, resp, secs) \
    orv_remapi_clnt_call((rh), (proc), (xargs), (argsp), (xres), (resp), (secs))
#endif

#endif
