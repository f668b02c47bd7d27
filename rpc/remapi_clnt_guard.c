/*
 * Remote call of the generated client stubs: refuses, before anything is
 * sent, an argument that its XDR routine cannot encode (see
 * remapi_clnt_guard.h).
 */
#include "rpc/remapi_clnt_guard.h"
#include "rpc/remapi_xdr_bounds.h"

enum clnt_stat orv_remapi_clnt_call(CLIENT *clnt, rpcproc_t proc,
                                    xdrproc_t xargs, void *argsp,
                                    xdrproc_t xres, void *resp,
                                    struct timeval timeout)
{
    /* Every argument of the program but void takes at least one unit, so a
     * size of 0 means the routine refused the argument. */
    struct orv_xdr_budget previous;
    enum clnt_stat status;

    if (xargs != (xdrproc_t)(void (*)(void))xdr_void && xdr_sizeof(xargs, argsp) == 0)
        return RPC_CANTENCODEARGS;
    /* The whole reply is decoded within one memory budget. */
    previous = orv_xdr_budget_begin();
    status = clnt_call(clnt, proc, xargs, (caddr_t)argsp, xres, (caddr_t)resp, timeout);
    orv_xdr_budget_end(previous);
    return status;
}
