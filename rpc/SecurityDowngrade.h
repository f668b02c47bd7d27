// The failures of a secure login after which the plain login may follow (for
// a connection not made for a secure fabric): -60712 and -10301, statuses
// the switch itself answers; -10300, no answer or no switch certificate;
// -10023, no authentication reply or no switch reached; -1, a switch
// certificate that cannot be used or verified. A secure login the switch
// refuses (-14, "Secure login access denied") is none of them.
#ifndef RPC_SECURITYDOWNGRADE_H
#define RPC_SECURITYDOWNGRADE_H

bool isSecurityDowngradeCode(long code);

#endif
