// The remaining switch settings calls: command output, SNMP configuration and
// community text, alert e-mail and field-replaceable-unit alert settings,
// error log level, chassis text, the switch picture, default zoning and zone
// enforcement mode, the management API version, fabric stability, static
// route removal, port availability counters, switch logs, and the
// announcement of the host's asynchronous-response receiver.
//
// Every call takes the session's connection handle first and returns 0 or a
// code: -10021 a missing or bad argument or an unknown selector (nothing is
// sent), -10023 no connection, -10024 no memory or an answer that cannot be
// read (an answer to another command included), -36 the switch does not offer
// the procedure, -10200 the remote call failed, or the switch's status as the
// request path processed it. Outputs are typed blocks of kind 1
// (freeMemoryObject) unless stated.
#ifndef SWITCHCALLS_SETTINGSCALLS_H
#define SWITCHCALLS_SETTINGSCALLS_H

#include <cstdint>

struct _CONX_DESCRIPTOR;

extern "C" {

// The status with which a switch says that a large answer follows on the
// asynchronous-response channel under the request's transaction id.
#define ORV_ANSWER_FOLLOWS 0xFF1000

typedef struct SnmpCommunity {
    char name[16];
    int32_t value;
    char text[256];
} SnmpCommunity;

typedef struct SnmpAccess {
    char name[16];
    int32_t value;
} SnmpAccess;

// A switch's SNMP configuration. The lists are kind-1 blocks of their own
// (null when empty); freeSnmpInfo releases them with the record.
typedef struct SnmpInfo {
    uint32_t selector;
    int32_t mibCapability;
    char sysDescription[256];
    char sysLocation[256];
    char sysContact[256];
    int32_t eventTrapLevel;
    int32_t authTrapsEnabled;
    int32_t communityCount;
    SnmpCommunity* communities;
    int32_t accessCount;
    SnmpAccess* access;
} SnmpInfo;

typedef struct KtEmailInfo {
    uint32_t selector;
    int32_t thresholdClass;
    char address[256];
    int32_t status;
} KtEmailInfo;

typedef struct KtFruCfg {
    uint32_t selector;
    int32_t firstKey;
    int32_t secondKey;
    int32_t values[5];
} KtFruCfg;

typedef struct LogLevelInfo {
    uint32_t selector;
    int32_t level;
} LogLevelInfo;

typedef struct PortAvailabilityReply {
    uint32_t value;
    uint32_t counters[5];
} PortAvailabilityReply;

// The SNMP community text of the security server: an integer and 384 bytes.
typedef struct SnmpCommunityText {
    int32_t value;
    char text[384];
} SnmpCommunityText;

// Runs a command on the switch (the handle's access level in decimal, then
// the command): *output receives its text with a NUL. A command with a line
// break is refused. With a transaction id of 1 or more the switch may answer
// ORV_ANSWER_FOLLOWS and deliver the text to the asynchronous-response
// receiver instead.
int tctGet(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* command, int tranxid, char** output);

int getSnmpInfo(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SnmpInfo** info);
void freeSnmpInfo(SnmpInfo* info);
// Selector 1 MIB capability, 2 description, 3 location, 4 contact (texts of
// at most 256 bytes), 5 event trap level, 6 authentication traps, 7 the
// community list and 8 the access list (count entries at the value).
int setSnmpInfo(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int selector, intptr_t value, int count);

int getKtEmail(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int thresholdClass, KtEmailInfo** info);
// Selector 1 the address text (at most 256 bytes), 2 the status (integer).
int setKtEmail(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int thresholdClass, int selector, intptr_t value);

int getKtFruCfg(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int firstKey, int secondKey, KtFruCfg** cfg);
// Selectors 1 to 5 one value, 6, 7 and 9 the selector and keys alone, 8 the
// caller's whole 32-byte record (the value taken as its address). The switch's
// -22 and -21 come back as -104 and -106.
int setKtFruCfg(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int firstKey, int secondKey, int selector,
                intptr_t value);

int getLogLevel(_CONX_DESCRIPTOR* handle, unsigned char* wwn, LogLevelInfo** info);
// Selector 1 sets the level, 2 sends the selector alone.
int setLogLevel(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int selector, int level);

int getChassis(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** text);
// 0, or -10021 when the switch answers anything but 0.
int setChassis(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* text);

// *data receives the picture bytes (null when there are none), *length
// their count and the two integers of the answer.
int getSwitchGIF(_CONX_DESCRIPTOR* handle, unsigned char* wwn, void** data, int* length, int* first,
                 int* second);

int getAPIversion(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int* version);
// A null WWN is sent as eight zero bytes.
int getZoneInfo_DefaultZoningBehavior(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int* value);
int setZoneInfo_DefaultZoningBehavior(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int value);
int getZoneInfo_ZoneEnforcementMode(_CONX_DESCRIPTOR* handle, char const* text, int* mode);
int portAvailabilityInfo(_CONX_DESCRIPTOR* handle, unsigned char* port, PortAvailabilityReply** info);
int deleteStaticRoute(_CONX_DESCRIPTOR* handle, unsigned char* first, unsigned char* second);
int setSNMPCommunityStr(_CONX_DESCRIPTOR* handle, SnmpCommunityText* text);
// The log text reaches the asynchronous-response receiver under the
// transaction id; the result is the answer's integer.
int logGet(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int type, int value, uint32_t first, uint32_t second,
           int tranxid);
int getFabricStability(_CONX_DESCRIPTOR* handle, int values[3]);
// Announces the asynchronous-response receiver's port with the host address
// that faces the proxy switch (getHostAddress); the local address argument
// is not used.
int rpcEnableArr(_CONX_DESCRIPTOR* handle, uint32_t localAddress, uint16_t port);

}  // extern "C"

#endif
