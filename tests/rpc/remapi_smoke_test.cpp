// Quick check that the generated program and its routines link and encode
// the fixed-size messages at their documented sizes.
#include <gtest/gtest.h>

#include "remapi.h"

namespace {

template <typename T>
unsigned encodedSize(xdrproc_t proc, T* rec) {
    static char buf[65536];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_TRUE(proc(&x, rec));
    unsigned n = xdr_getpos(&x);
    xdr_destroy(&x);
    return n;
}

TEST(RemapiSmoke, FixedMessagesHaveDocumentedSizes) {
    auth_res a{};
    EXPECT_EQ(40u, encodedSize((xdrproc_t)xdr_auth_res, &a));
    ms_gswitch_msg s{};
    EXPECT_EQ(1684u, encodedSize((xdrproc_t)xdr_ms_gswitch_msg, &s));
    ns_req_arg n{};
    EXPECT_EQ(2304u, encodedSize((xdrproc_t)xdr_ns_req_arg, &n));
    EXPECT_EQ(1289700000u, (unsigned)REMAPI);
}

}  // namespace
