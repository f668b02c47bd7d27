// Security policies as the switch writes them and as the object model shows
// them: member lists of identifiers to the switch's member texts and back,
// splitting of policy set texts, and the numbers and WWNs that name policy
// objects.
//
// Policy set text: entries separated by "|", each "name;member;member...";
// "EMPTY" marks a policy without members. Member text: the members joined by
// ";". WWN policies carry WWNs in colon form ("10:00:00:11:22:33:44:55"),
// the free-text policies carry their members as they are, the DCC family
// (names beginning "DCC_POLICY") devices and switch port groups
// ("wwn(1-8)" to the switch, "wwn(1,2,3,5)" from it).
#ifndef ZELT_ADMIN_SECUREPOLICYTEXT_H
#define ZELT_ADMIN_SECUREPOLICYTEXT_H

#include <string>
#include <vector>

#include <orvane/orvapi.h>

class Session;

namespace secpolicy {

// The kinds of policy name.
enum class PolicyKind { Unknown, Wwn, FreeText, Dcc };
PolicyKind policyKind(char const* name);

// The fields of the text split at any of the separators (runs count as one,
// no empty fields); none for a null text.
std::vector<std::string> splitFields(char const* text, char const* separators);

}  // namespace secpolicy

// The member text of a policy from a member list (OID_t entries ending at an
// empty text): *count the entries walked, *text a malloc'd text the caller
// frees. A missing session or list, or an empty first entry, gives count 0
// and a null text; so does an entry whose text holds ";", "|" or a line break
// (it would change the policy text's structure) and a failed allocation.
// Returns *count.
int getSetFromOIDSet(Session* session, int* count, char const* name, void const* members, char** text);

// Appends the identifier(s) one member text of the switch names under the
// policy to out; *groups counts switch port group identifiers (24
// characters each, appended one after the other).
void OIDFormat(char const* member, std::string const& policyName, std::string& out, int* groups);

// True for "*" and for a text of at least 23 characters with ":" at the
// places of the colon form.
bool isPrettyWWN(char const* text);

// The colon form of the identifier's WWN digits (characters 5 to 20) in a
// malloc'd 24-byte block (digits the identifier lacks read as "0").
void oid_to_prettyWWN(OID_t oid, char** out);

// Splits the text at "|" (runs of "|" count as one, no empty fields): a
// malloc'd array of *count malloc'd copies followed by a shared empty text
// that is never freed; count 0 and a null array when there is no field.
void getPolicyStrSet(int* count, char const* text, char*** out);
void freePolicyStrSet(int count, char** set);

// The policy's number (0: none) and the WWN part of its identifier: bytes 0
// to 3 the number's lowest four hexadecimal digits, lowest first, bytes 4 to
// 7 those of the fabric number. DCC policies take the next value of the
// counter of their kind (0 active, 1 defined), 0 above 65024.
int getPolicyWWN(char const* name, int kind, unsigned long fabric, unsigned char (*wwn)[8]);
// Sets the DCC counter of the kind (0 active, 1 defined) back to 20.
void resetDccPolicyCounter(int kind);

// The number of fields of the text split at any of the separators (runs
// count as one); 0 for a null or empty text.
int strCount(char const* text, char const* separators);

#endif
