// Included first by a program that calls both the library connection's
// method rswitch_name_1 and the bare stub of that name (which the bench's
// renaming header turns into bare_rswitch_name_1): here the name stays the
// library method's, and the bare stub is called by its own name.
#pragma once

#include <rpc/rpc.h>

#undef rswitch_name_1
extern "C" enum clnt_stat bare_rswitch_name_1(void*, u_char*, CLIENT*);
