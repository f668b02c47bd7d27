/*
 * Orvane API library: the exported C interface.
 *
 * Every record the library hands to a caller is released with orvFreeObject.
 * Later subsystems extend this header with their records and calls.
 */
#ifndef ORVANE_ORVAPI_H
#define ORVANE_ORVAPI_H

#include <stdbool.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library is built with hidden visibility; what this header declares is
 * what it exports. */
#if defined(__GNUC__) && __GNUC__ >= 4
#pragma GCC visibility push(default)
#endif

#define ORV_OID_TEXT_LEN 48

/* Object identifier: type (4 hex digits) and key text, then the session id. */
typedef struct OID_t {
    char oid[ORV_OID_TEXT_LEN];
    uint32_t sessionId;
} OID_t;

/* Head of every object record handed out. */
typedef struct ObjTypeGeneric {
    uint16_t objType;
    OID_t oid;
} ObjTypeGeneric;

/* Text field of object and event records: NUL-terminated when shorter than
 * its 256 characters; length counts the characters of text. */
#define ORV_STRING_T_LEN 256
typedef struct String_t {
    char text[ORV_STRING_T_LEN];
    uint32_t length;
} String_t;

/* A 64-bit counter of object records: two 32-bit words, the high word first. */
typedef struct CNT64_t {
    uint32_t high;
    uint32_t low;
} CNT64_t;

/* ---- Result codes ---------------------------------------------------------
 * Every call below answers an int: 0 (ORV_SUCCESS) for success, a negative
 * code for a failure, and a few positive codes that are successes with a
 * remark: 500 ORV_SUCCESS_NO_ISL (done; the fabric has no inter-switch link),
 * 501 ORV_SUCCESS_NOT_PRIMARY_FCS (done; the proxy switch of a secure fabric
 * is not its primary configuration server), 502
 * ORV_SUCCESS_SESSION_OUT_OF_SYNC (done; the session no longer matches the
 * fabric), 100 ORV_SUCCESS_REBOOTING (done; the switch reboots). So test a
 * result with "rc < 0" for failure, not "rc != 0". 101 ORV_FAIL_REBOOT is a
 * failure: the reboot did not happen.
 *
 * Codes met first: -98 ORV_ERR_API_NOT_INITIALIZED (start the library
 * first), -3 ORV_ERR_INVALID_PARAMETER, -2 ORV_ERR_NO_MEMORY, -21
 * ORV_ERR_NOT_FOUND (no such object, or nothing of the asked type), -221
 * ORV_ERR_CHECK_OBJECTS (a list holds error records), -222
 * ORV_ERR_INVALID_SESSION, -89 ORV_ERR_NO_SESSION (no switch answered at
 * the address: a switch that takes the connection and never answers costs
 * the opening one budget, 130 seconds with the default settings, before
 * this answer; an address that takes no connection answers -4
 * ORV_ERR_CONX_FAILED instead; see Sessions), -56 ORV_ERR_ACCESS_ERROR (a
 * switch request failed or its answer could not be used: what a call on a
 * session answers when its switch stops answering, once the call's budget
 * is spent; -4 for a call that waited that long for the session's
 * connection while another call held it). Several names may share a code
 * (-59, -2006). A fault of the XML interface carries the code's name in its
 * DetailString: the name given here without its ORV_ prefix
 * (ERR_NOT_FOUND for -21; of a shared code, the first name; docs/xml.md).
 */
#define ORV_SUCCESS                                  0
#define ORV_ERR_INVALID_FABRICLIST                   (-1)
#define ORV_ERR_NO_MEMORY                            (-2)
#define ORV_ERR_INVALID_PARAMETER                    (-3)
#define ORV_ERR_CONX_FAILED                          (-4)
#define ORV_ERR_INVALID_FABRIC                       (-5)
#define ORV_ERR_INVALID_SWITCH                       (-6)
#define ORV_ERR_INVALID_PORT                         (-7)
#define ORV_ERR_INVALID_PORTSTATS                    (-8)
#define ORV_ERR_INVALID_PORTERRORS                   (-9)
#define ORV_ERR_INVALID_PLATFORM                     (-10)
#define ORV_ERR_INVALID_NODE                         (-11)
#define ORV_ERR_NO_FABRIC                            (-12)
#define ORV_ERR_INVALID_OBJ                          (-13)
#define ORV_ERR_INVALID_LOGIN                        (-14)
#define ORV_SUCCESS_SEGMENT                          (-16)
#define ORV_ERR_BAD_OBJECT                           (-17)
#define ORV_ERR_BAD_ROUTE                            (-18)
#define ORV_ERR_INVALID_DOM                          (-19)
#define ORV_ERR_BAD_OBJ_TYPE                         (-20)
#define ORV_ERR_NOT_FOUND                            (-21)
#define ORV_ERR_INVALID_PORTMODULE                   (-22)
#define ORV_ERR_INVALID_DEVICE                       (-23)
#define ORV_ERR_INVALID_ZONEALIAS                    (-24)
#define ORV_ERR_INVALID_ZONEMEMBER                   (-25)
#define ORV_ERR_INVALID_ZONE                         (-26)
#define ORV_ERR_INVALID_ZONESET                      (-27)
#define ORV_ERR_INVALID_ZONEDB                       (-28)
#define ORV_ERR_INVALID_ZONECAPS                     (-29)
#define ORV_ERR_INVALID_ACTIVEZONE                   (-30)
#define ORV_ERR_INVALID_IP                           (-31)
#define ORV_ERR_DUPLICATE_NAME                       (-32)
#define ORV_ERR_INVALID_ARG                          (-33)
#define ORV_ERR_INVALID_ATTR                         (-34)
#define ORV_ERR_INVALID_VALUE                        (-35)
#define ORV_ERR_NOT_SUPPORTED                        (-36)
#define ORV_ERR_INVALID_ACTIVEFMPS                   (-37)
#define ORV_ERR_INVALID_DCC                          (-38)
#define ORV_ERR_NO_FMPS                              (-39)
#define ORV_ERR_NO_TRANSACTION                       (-40)
#define ORV_ERR_NO_FMPSCAPS                          (-41)
#define ORV_ERR_UPLOAD                               (-42)
#define ORV_ERR_DOWNLOAD                             (-43)
#define ORV_ERR_NO_EVENTSERVER                       (-44)
#define ORV_ERR_INVALID_SGROUP                       (-47)
#define ORV_ERR_INVALID_SGROUPNAME                   (-48)
#define ORV_ERR_CFG_NON_DOWNLOADABLE                 (-50)
#define ORV_ERR_INVALID_SW_ENCLOSURE                 (-51)
#define ORV_ERR_BEGIN_TRANSACTION                    (-52)
#define ORV_ERR_END_TRANSACTION                      (-53)
#define ORV_ERR_CANCEL_TRANSACTION                   (-54)
#define ORV_ERR_COMMIT_TRANSACTION                   (-55)
#define ORV_ERR_ACCESS_ERROR                         (-56)
#define ORV_ERR_NO_CURRENT_CFG                       (-57)
#define ORV_ERR_EVENTSERVER_ERROR                    (-58)
#define ORV_ERR_NOT_PRIMARY_FCS                      (-59)
#define ORV_ERR_ACTIVATE_FAILED                      (-60)
#define ORV_ERR_GET_POLICY                           (-61)
#define ORV_ERR_CRYPTION                             (-62)
#define ORV_ERR_CERTIFICATION                        (-63)
#define ORV_ERR_SEC_COMMAND                          (-64)
#define ORV_ERR_SEC_DB_BUSY                          (-65)
#define ORV_ERR_TRANSACTION_IN_PROGRESS              (-66)
#define ORV_ERR_INSECURE_LOGIN_SMODE                 (-67)
#define ORV_ERR_ZONEMEMBER_USED                      (-68)
#define ORV_ERR_ZONE_IS_ACTIVE                       (-69)
#define ORV_ERR_ZONESET_IS_ACTIVE                    (-70)
#define ORV_ERR_INVALID_MEMBER_TYPE                  (-71)
#define ORV_ERR_SWITCHPORT_TARGET_INVALID            (-72)
#define ORV_ERR_VERSION_NOTSUPPORTED                 (-73)
#define ORV_ERR_VALIDATION_FAILED                    (-74)
#define ORV_ERR_ACTIVEZONEDB_READONLY                (-75)
#define ORV_ERR_NOT_CHILD_OF_FULLZONEDB              (-76)
#define ORV_ERR_NOT_MODIFIABLE                       (-77)
#define ORV_ERR_INVALID_UNDEFINED_ZONINGOBJ          (-78)
#define ORV_ERR_DEACTIVATE_FAILED                    (-79)
#define ORV_ERR_BAD_TARGET                           (-80)
#define ORV_ERR_INVALID_TARGET_TYPE                  (-81)
#define ORV_ERR_INVALID_ZONEMEMBER_MODIFIER          (-82)
#define ORV_ERR_DATA_LOAD                            (-83)
#define ORV_ERR_PASSWD_OUT_BOUNDARY                  (-84)
#define ORV_ERR_MEMBERS_EXCEED_LIMIT                 (-85)
#define ORV_ERR_FABRIC_LOGICAL_BUSY                  (-86)
#define ORV_ERR_SWITCH_ALLOCATION_FAILURE            (-87)
#define ORV_ERR_DBSAVE_FAILED                        (-88)
#define ORV_ERR_NO_SESSION                           (-89)
#define ORV_ERR_HTTP_FAILURE                         (-90)
#define ORV_ERR_XML_SYNTAX                           (-91)
#define ORV_ERR_SESSION_ALREADY_OPEN                 (-92)
#define ORV_ERR_DISC_SESSION_NOT_FOUND               (-93)
#define ORV_ERR_FABRIC_CHANGE_SESSION_RECOVERABLE    (-94)
#define ORV_ERR_FABRIC_CHANGE_SESSION_UNRECOVERABLE  (-95)
#define ORV_ERR_FABRIC_SYNC_ERROR                    (-96)
#define ORV_ERR_TRACE_NOT_ENABLED                    (-97)
#define ORV_ERR_API_NOT_INITIALIZED                  (-98)
#define ORV_ERR_API_INITIALIZED                      (-99)
#define ORV_ERR_ENTRY_PRESENT                        (-200)
#define ORV_ERR_ENTRY_NOT_PRESENT                    (-201)
#define ORV_ERR_SESSION_NOT_FOUND                    (-202)
#define ORV_ERR_NOT_TRANSACTION_OWNER                (-203)
#define ORV_ERR_DBCLEAR_FAILED                       (-204)
#define ORV_ERR_INVALID_NPORT                        (-206)
#define ORV_ERR_NAME_EXCEEDS_LIMIT                   (-207)
#define ORV_ERR_INVALID_TARGET                       (-208)
#define ORV_ERR_FABRIC_CHANGE_UNSTABLE               (-209)
#define ORV_ERR_LOGGER_ALREADY_STARTED               (-210)
#define ORV_ERR_EVENTING_INIT_FAILURE                (-211)
#define ORV_ERR_TRACE_FAILURE                        (-212)
#define ORV_ERR_INVALID_SESSIONS_OPEN                (-214)
#define ORV_ERR_UPDATE_SINGLE_MEMBER_ONLY            (-215)
#define ORV_ERR_API_SHUTTING_DOWN                    (-216)
#define ORV_ERR_SEC_NOT_IN_POLICY                    (-217)
#define ORV_ERR_SWITCH_PROCESS_DEAD                  (-218)
#define ORV_ERR_FABRIC_WWN_CHANGED                   (-219)
#define ORV_ERR_ZONEDB_IS_FULL                       (-220)
#define ORV_ERR_CHECK_OBJECTS                        (-221)
#define ORV_ERR_INVALID_SESSION                      (-222)
#define ORV_ERR_NO_ARP                               (-223)
#define ORV_ERR_INSUFFICIENT_PRIVILEGE               (-224)
#define ORV_ERR_CROSS_SESSION                        (-225)
#define ORV_ERR_RECONNECTED_TRANS_ABORTED            (-226)
#define ORV_ERR_LOG_FILE_NOT_ACCESSABLE              (-227)
#define ORV_ERR_NO_SEMAPHORE                         (-228)
#define ORV_ERR_INTEROP_MODE                         (-229)
#define ORV_ERR_API_INITIALIZING                     (-230)
#define ORV_ERR_INVALID_FIRMWARE                     (-231)
#define ORV_ERR_ZONED_BUSY                           (-232)
#define ORV_ERR_HA_DISABLED                          (-233)
#define ORV_SUCCESS_NO_ISL                           500
#define ORV_SUCCESS_NOT_PRIMARY_FCS                  501
#define ORV_SUCCESS_SESSION_OUT_OF_SYNC              502
#define ORV_ERR_GENERIC_ERROR                        (-1000)
#define ORV_ERR_KT_BASE                              (-100)
#define ORV_ERR_KT_NO_INVALID_ARG                    (-101)
#define ORV_ERR_KT_INVALID_CLASS_AREA                (-102)
#define ORV_ERR_KT_INVALID_INDEX                     (-103)
#define ORV_ERR_KT_INVALID_LEVEL                     (-104)
#define ORV_ERR_KT_INVALID_EVENT_TYPE                (-105)
#define ORV_ERR_KT_INVALID_ALARM                     (-106)
#define ORV_ERR_KT_INVALID_BUFFER_SIZE               (-107)
#define ORV_ERR_KT_INVALID_LOW                       (-108)
#define ORV_ERR_KT_INVALID_HIGH                      (-109)
#define ORV_ERR_KT_INVALID_TIME_BASE                 (-110)
#define ORV_ERR_KT_INVALID_UNIT_STRING               (-111)
#define ORV_ERR_KT_INVALID_STATUS                    (-112)
#define ORV_ERR_KT_INVALID_BEHAVIOR_TYPE             (-113)
#define ORV_ERR_KT_INVALID_OID                       (-114)
#define ORV_ERR_PLATFORM_BASE                        (-1500)
#define ORV_ERR_PLATFORM_NO_PLATFORM_NAME            (-1501)
#define ORV_ERR_PLATFORM_NO_PLATFORM_NODENAME        (-1502)
#define ORV_ERR_PLATFORM_NAME_ALREADY_EXISTS         (-1503)
#define ORV_ERR_PLATFORM_NODENAME_ALREADY_EXISTS     (-1504)
#define ORV_ERR_PLATFORM_DATABASE_CONFLICT           (-1505)
#define ORV_ERR_PLATFORM_FUNC_UNABLE_TO_ACTIVATE     (-1506)
#define ORV_ERR_PLATFORM_SERVICE_INACTIVATE          (-1507)
#define ORV_SUCCESS_REBOOTING                        100
#define ORV_ERR_DIAG_BASE                            (-2000)
#define ORV_ERR_PORT_DIAG_SYS_CONFIG_FAIL            (-2001)
#define ORV_ERR_PORT_DIAG_NOT_ONLINE                 (-2002)
#define ORV_ERR_PORT_DIAG_DAEMON_ABSENT              (-2003)
#define ORV_ERR_PORT_DIAG_BURNIN_RUNNING             (-2006)
#define ORV_ERR_PORT_DIAG_RUNNING_TEST               (-2006)
#define ORV_ERR_PORT_DIAG_NOT_RUNNING_TEST           (-2007)
#define ORV_ERR_PORT_DIAG_DAEMON_RUNNING             (-2009)
#define ORV_ERR_PORT_DIAG_TEST_RUNNING               (-2010)
#define ORV_ERR_PORT_DIAG_NO_PORT_AVAIL              (-2011)
#define ORV_ERR_PORT_DIAG_INVALID_PORT_VAL           (-2012)
#define ORV_ERR_PORT_DIAG_NOT_SINGLE_MODE            (-2016)
#define ORV_ERR_PORT_DIAG_PATTERN_ERROR              (-2017)
#define ORV_ERR_PORT_DIAG_MISC_FAIL                  (-2018)
#define ORV_ERR_KVR_BASE                             (-2300)
#define ORV_ERR_KVR_MATRIX_INVALID_FABRIC_OPCODE     (-2301)
#define ORV_ERR_KVR_MATRIX_INVALID_MATRIX_OPCODE     (-2302)
#define ORV_ERR_KVR_MATRIX_INVALID_INITIATOR         (-2303)
#define ORV_ERR_KVR_MATRIX_INVALID_TARGET            (-2304)
#define ORV_ERR_KVR_MATRIX_INVALID_MATRIX_MAP        (-2305)
#define ORV_ERR_KVR_MATRIX_FABRIC_OP_FAIL            (-2310)
#define ORV_ERR_KVR_MATRIX_NS_OP_FAIL_PORT_NOT_FOUND (-2320)
#define ORV_ERR_PORTCFG_BASE                         (-3000)
#define ORV_ERR_PORTCFG_ISQLPORT                     (-3001)
#define ORV_ERR_PORTCFG_ISLPORT                      (-3002)
#define ORV_ERR_PORTCFG_ISGPORT                      (-3003)
#define ORV_ERR_PORTCFG_MCASTLB_LBEXIST              (-3004)
#define ORV_ERR_PORTCFG_LONGDIST_MCASTON             (-3005)
#define ORV_ERR_PORTCFG_LONGDIST_NOLDFAB             (-3006)
#define ORV_ERR_PORTCFG_BADPTTYPE                    (-3014)
#define ORV_ERR_PORTCFG_BADSTRING                    (-3015)
#define ORV_ERR_SWITCHCFG_BASE                       (-3200)
#define ORV_ERR_SWITCH_TIME_SERVER_EXT_SYNC          (-3201)
#define ORV_ERR_ELS_BASE                             (-3500)
#define ORV_ERR_ELS_INVALID_PARMS                    (-3501)
#define ORV_ERR_ELS_TIMEOUT                          (-3502)
#define ORV_ERR_ELS_SYSTEM_NOT_READY                 (-3504)
#define ORV_ERR_ELS_NO_MORE_ENTRIES                  (-3505)
#define ORV_ERR_ELS_NO_CHANGE                        (-3506)
#define ORV_ERR_SEC_BASE                             (-3600)
#define ORV_ERR_SEC_BANNER_NOT_EXIST                 (-3601)
#define ORV_ERR_SEC_BANNER_SET_FAILED                (-3602)
#define ORV_ERR_SEC_INPUT_ERROR                      (-3603)
#define ORV_ERR_SEC_PERM_DENY                        (-3604)
#define ORV_ERR_SEC_POLICY_ERROR                     (-3605)
#define ORV_ERR_SEC_POSTMSG_ERROR                    (-3606)
#define ORV_ERR_SEC_INCOMP_SIZE                      (-3607)
#define ORV_ERR_SEC_PASSWD_ERROR                     (-3608)
#define ORV_ERR_SEC_POLICY_NOT_ENABLE                (-3609)
#define ORV_ERR_SEC_NOT_PRIMARY_FCS                  (-59)
#define ORV_ERR_ARP_BASE                             (-4000)
#define ORV_ERR_ARP_GENERIC                          (-4001)
#define ORV_ERR_ARP_TOO_MANY_CLIENTS                 (-4002)
#define ORV_ERR_ARP_LISTEN_ERROR                     (-4003)
#define ORV_ERR_ARP_BIND_ERROR                       (-4004)
#define ORV_ERR_ARP_GETSOCKNAME_ERROR                (-4005)
#define ORV_ERR_ARP_SOCKET_ERROR                     (-4006)
#define ORV_ERR_ARP_ENCODE_ERROR                     (-4007)
#define ORV_ERR_ARP_DECODE_ERROR                     (-4008)
#define ORV_ERR_ARP_REQUEST_TIMEOUT                  (-4009)
#define ORV_ERR_ARP_BAD_PARAM_ERROR                  (-4010)
#define ORV_ERR_ARP_OUT_OF_MEM_ERROR                 (-4011)
#define ORV_ERR_ARP_FORMAT_ERROR                     (-4012)
#define ORV_ERR_ARP_COMPRESSION_ERROR                (-4013)
#define ORV_ERR_ARP_DECOMPRESSION_ERROR              (-4014)
#define ORV_ERR_ARP_MSG_BUFFER_FULL_ERROR            (-4015)
#define ORV_ERR_ARP_TOO_MANY_MESSAGES                (-4016)
#define ORV_ERR_ARP_XDR_DECODE_ERROR                 (-4017)
#define ORV_FAIL_REBOOT                              101


/* ---- Proxy switches ---------------------------------------------------- */

/* One proxy switch and its login. In records the library hands out every
 * text is a separate heap block and pcPassword is always an empty text. */
typedef struct OrvAPI_ProxyEntry {
    char *pcHostName;
    char *pcUser;
    char *pcPassword;
} OrvAPI_ProxyEntry;

/* pEntries is null when iNumEntries is below 1. */
typedef struct OrvAPI_ProxyEntryList {
    OrvAPI_ProxyEntry *pEntries;
    int32_t iNumEntries;
} OrvAPI_ProxyEntryList;

/* ---- Library lifecycle, tracing and proxy switches ----------------------- */

/* Names a trace category: Vstl_Discovery, Vstl_Zoning, Vstl_ConnectionMgr,
 * Vstl_Session, Vstl_API_State, Vstl_API_XML, Vstl_Eventing, Vstl_Ext_API,
 * or "Vstl_All" for all eight. */
typedef struct OrvAPI_TraceID {
    char *pcTraceID;
} OrvAPI_TraceID;

/* A configuration entry of OrvAPI_InitializeOrvaneAPI (not read). */
typedef struct OrvAPI_ConfigEntry {
    char *pcName;
    char *pcValue;
} OrvAPI_ConfigEntry;

/* Starts the library and empties the proxy entry list: 0, ORV_ERR_API_INITIALIZED (already
 * initialised), ORV_ERR_API_SHUTTING_DOWN (shutting down), ORV_ERR_API_INITIALIZING
 * (initialising), ORV_ERR_NO_MEMORY. Every start (this call, InitializeOrvane,
 * GetFabricIdentities, OrvAPI_EstablishFabricSessionEx) sets the broken-pipe signal (SIGPIPE) to
 * be ignored for the whole process, and nothing restores it: a program that relies on SIGPIPE
 * sets its handler again after the start. */
int OrvAPI_InitializeOrvaneAPI(OrvAPI_ConfigEntry *pEntries);
/* Waits for the calls in flight, then stops the library and empties the proxy
 * entry list: 0, ORV_ERR_API_NOT_INITIALIZED (not initialised), ORV_ERR_NO_MEMORY. */
int OrvAPI_ShutdownOrvaneAPI(void);
/* Starts the library when needed and replaces the proxy entries by the hosts of the list (ended
 * by a null pointer or an empty text) or, for a null list, by the lines of the file named by
 * FABRIC_CONFIG_FILE: 0, ORV_ERR_API_SHUTTING_DOWN, ORV_ERR_API_INITIALIZING,
 * ORV_ERR_INVALID_PARAMETER, ORV_ERR_NO_MEMORY. */
int InitializeOrvane(char **ppcHosts);

/* Tracing works in any state of the library. */
int OrvAPI_StartTracing(OrvAPI_TraceID *pTraceID, char *pcLogFile);
int OrvAPI_StopTracing(OrvAPI_TraceID *pTraceID);
int OrvAPI_Trace(OrvAPI_TraceID *pTraceID, char *pcMessage);

/* Proxy entries (the library copies the texts): 0, ORV_ERR_API_NOT_INITIALIZED,
 * ORV_ERR_INVALID_PARAMETER, ORV_ERR_ENTRY_PRESENT (present), ORV_ERR_ENTRY_NOT_PRESENT (not
 * present), ORV_ERR_NO_MEMORY. A listed entry's pcPassword is always empty. */
int OrvAPI_AppendProxyEntry(OrvAPI_ProxyEntry *pEntry);
int OrvAPI_RemoveProxyEntry(OrvAPI_ProxyEntry *pEntry);
int OrvAPI_ListProxyEntries(OrvAPI_ProxyEntryList **ppList);

/* ---- Identifier conversions ------------------------------------------------ */

/* "%04x" type and the 8 WWN bytes, session id 0: 0, ORV_ERR_INVALID_PARAMETER. Any state. */
int WWNtoOID(unsigned char *pWWN, unsigned short usType, OID_t *pOID);
int OrvAPI_WWNtoOIDInSession(unsigned long ulSessionID, unsigned char *pWWN, unsigned short usType, OID_t *pOID);
/* "xx:xx:xx:xx:xx:xx:xx:xx" in a block released with orvFreeObject: 0,
 * ORV_ERR_INVALID_PARAMETER, ORV_ERR_NO_MEMORY. */
int WWNtoStr(unsigned char *pWWN, char **ppcText);
/* Switch port groups (type 0xfffa) and domain-port references (type 0xf000):
 * 0, ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER. */
int EncodeSwitchPortGroupOID(OID_t switchOID, int iFirstPort, int iLastPort, OID_t *pGroupOID);
int DecodeSwitchPortGroupOID(OID_t groupOID, OID_t *pSwitchOID, int *piFirstPort, int *piLastPort);
int EncodeDomainPortRef(int iDomain, int iPort, OID_t *pRefOID);
int DecodeDomainPortRef(OID_t refOID, int *piDomain, int *piPort);

/* ---- Fabric signatures and discovery records ------------------------------ */
/* Records handed out by the library come from its memory manager and are
 * released with orvFreeObject, which also frees every array and text they
 * point to (malloc blocks of the library). */

/* pOIDs is null when iNumOIDs is below 1. */
typedef struct OrvAPI_OIDList {
    OID_t *pOIDs;
    int32_t iNumOIDs;
} OrvAPI_OIDList;

/* A fabric's identifier (object type 9) and one identifier (object type 2)
 * per switch, in ascending WWN. */
typedef struct OrvAPI_FabricSignature {
    OID_t structFabricOID;
    OrvAPI_OIDList structSwitchOIDs;
} OrvAPI_FabricSignature;

/* A fabric and the proxy entries through which it was seen. */
typedef struct OrvAPI_FabricIdentity {
    OrvAPI_FabricSignature structFabSig;
    OrvAPI_ProxyEntryList structProxyEntries;
} OrvAPI_FabricIdentity;

/* pIdentities is null when iNumIdentities is below 1. */
typedef struct OrvAPI_FabricIdentityList {
    OrvAPI_FabricIdentity *pIdentities;
    int32_t iNumIdentities;
} OrvAPI_FabricIdentityList;

/* The fabrics found, the proxies that reported no fabric and the proxies
 * that gave a null fabric. */
typedef struct OrvAPI_FabricDiscoveryInfo {
    OrvAPI_FabricIdentityList structFabIdentities;
    OrvAPI_ProxyEntryList structUnreachableEntries;
    OrvAPI_ProxyEntryList structUnstableEntries;
} OrvAPI_FabricDiscoveryInfo;

/* One element of the array of fabrics: the fabric's identifier and the host
 * texts of its proxies, ended by a pointer to an empty text. The array ends
 * with an element whose identifier text is empty and ppcProxyHosts null. */
typedef struct FabricIdentitiesType {
    OID_t structOID;
    char **ppcProxyHosts;
} FabricIdentitiesType;

/* Attribute tag: value type in bits 16 to 30, attribute number in bits 0 to 15,
 * bit 31 set for set-valued attributes. The attribute dictionary names them. */
typedef uint32_t AttributeTag;

/* Attribute tags by their dictionary names. */
#define VSTLATTR_PORT_STATE                                  0x00040108u
#define VSTLATTR_PORT_SPEED                                  0x00040111u
#define VSTLATTR_PORT_LINK_DISTANCE                          0x00040112u
#define VSTLATTR_PORT_TX_LNK_ROUTE_COST                      0x00040113u
#define VSTLATTR_NPORT_SYMBOLIC_NAME                         0x00110118u
#define VSTLATTR_PORT_TRUNK_DISABLE                          0x0004011cu
#define VSTLATTR_PORT_ENABLE                                 0x00040121u
#define VSTLATTR_PORT_CFG_PERM_ENABLE                        0x00040122u
#define VSTLATTR_PORT_CFG_LOCK_GPORT                         0x00040123u
#define VSTLATTR_PORT_CFG_LOCK_LPORT                         0x00040124u
#define VSTLATTR_PORT_CFG_EPORT_DISABLE                      0x00040125u
#define VSTLATTR_PORT_CFG_ISL_MODE                           0x00040126u
#define VSTLATTR_PORT_CFG_SPEED                              0x00040127u
#define VSTLATTR_PORT_NAME                                   0x00110129u
#define VSTLATTR_SWITCH_IPADDR_INBAND                        0x000f0202u
#define VSTLATTR_SWITCH_IPADDR_OUTBAND                       0x000f0203u
#define VSTLATTR_SWITCH_NAME                                 0x0011020bu
#define VSTLATTR_SWITCH_LOGIN_PW                             0x0015020fu
#define VSTLATTR_SWITCH_STATE                                0x00040212u
#define VSTLATTR_SWITCH_TIME                                 0x00050213u
#define VSTLATTR_SWITCH_TIME_ZONE                            0x00050214u
#define VSTLATTR_SWITCH_INBAND_NETMASK                       0x000f0216u
#define VSTLATTR_SWITCH_OUTBAND_NETMASK                      0x000f0217u
#define VSTLATTR_SWITCH_IP_GATEWAY                           0x000f0218u
#define VSTLATTR_SWITCH_KT_EVENTS_ENABLE                     0x00060224u
#define VSTLATTR_SWITCH_SECURE_BANNER                        0x0007023au
#define VSTLATTR_SWITCH_BEACON_ENABLE                        0x0004023bu
#define VSTLATTR_SWITCH_RLS_SERVICE_ENABLE                   0x0004023cu
#define VSTLATTR_SWITCH_PORT_LOG_ENABLE                      0x0004023du
#define VSTLATTR_SWITCH_FICON_ENABLE                         0x0004023eu
#define VSTLATTR_SWITCH_SNTPADDRESSLIST                      0x0007023fu
#define VSTLATTR_CONTROL_PROCESSOR_HASTATE                   0x00050275u
#define VSTLATTR_SWITCH_ENCLOSURE_CHASSIS_NAME               0x00110276u
#define VSTLATTR_SWITCH_DNSINFO                              0x00190278u
#define VSTLATTR_SWITCH_SYSLOGDIPSET                         0x800f027au
#define VSTLATTR_SWITCH_SEC_FCS_FAILOVER                     0x000a027bu
#define VSTLATTR_SWITCH_ENCLOSURE_RESET_FRUCFG               0x000a027du
#define VSTLATTR_NODE_SYMBOLIC_NAME                          0x00110422u
#define VSTLATTR_SWITCH_CORE_FILES_REMOVE_CORE               0x80110781u
#define VSTLATTR_SWITCH_CORE_FILES_FTP_CORE_FILES            0x001a0782u
#define VSTLATTR_FABRIC_ENABLE_EVENT                         0x00040905u
#define VSTLATTR_ZONE_MEMBER_SET                             0x800b0a06u
#define VSTLATTR_ZONE_ALIAS_MEMBER_SET                       0x800b0a08u
#define VSTLATTR_ZONESET_ZONE_SET_MEMBER_OIDSET              0x800b0b02u
#define VSTLATTR_ZONESET_ACTIVATE_ZONE_SET                   0x000a0b03u
#define VSTLATTR_ACTIVEZONEDB_DEACTIVATE_AZDB                0x000a0b0eu
#define VSTLATTR_FULLZONEDB_CLEAR                            0x000a0b0fu
#define VSTLATTR_ZONINGCAPS_TR_ACTIVE                        0x000a0b23u
#define VSTLATTR_ZONINGCAPS_TR_COMMIT                        0x000a0b24u
#define VSTLATTR_ZONINGCAPS_TR_VALIDATE                      0x000a0b25u
#define VSTLATTR_ZONINGCAPS_DEFAULT_ZONING_BEHAVIOR          0x00040b2au
#define VSTLATTR_ZONINGCAPS_TARGET_TYPING                    0x000a0b2cu
#define VSTLATTR_ZONINGCAPS_REFRESH                          0x000a0b2du
#define VSTLATTR_ZONE_MEMBER_TARGET                          0x000b0b31u
#define VSTLATTR_ZONE_MEMBER_MODIFIER                        0x00070b32u
#define VSTLATTR_ZONE_MEMBER_TYPE                            0x00040b33u
#define VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET         0x000a0d05u
#define VSTLATTR_KT_THRESHCLASS_EMAIL_ADDRESS                0x00110d71u
#define VSTLATTR_KT_THRESHCLASS_EMAIL_STATUS                 0x00060d72u
#define VSTLATTR_PLATFORM_NODE_SET                           0x800b0e02u
#define VSTLATTR_PLATFORM_MGT_ADDR_SET                       0x80110e03u
#define VSTLATTR_PLATFORM_TYPE                               0x00040e04u
#define VSTLATTR_PORTMODULE_STATE                            0x00040e24u
#define VSTLATTR_PORTMODULE_BEACON_ENABLE                    0x00040e2eu
#define VSTLATTR_PORTSTATS_STATS_RESET                       0x000a0e41u
#define VSTLATTR_PORTERRORS_RESET                            0x000a0e71u
#define VSTLATTR_SECURITY_CAPABILITIES_TR_ACTIVE             0x000a0e93u
#define VSTLATTR_SECURITY_CAPABILITIES_COMMIT_SECURITY_TR    0x000a0e94u
#define VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD     0x00070e96u
#define VSTLATTR_SECURITY_CAPABILITIES_NONFCSADMIN_PASSWORD  0x00070e97u
#define VSTLATTR_ACTIVE_POLICYSET_ACTIVATEPOLICY_SET         0x000a0e98u
#define VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET        0x000a0e98u
#define VSTLATTR_DEFINED_POLICY_MEMBER_SET                   0x800b0e9bu
#define VSTLATTR_SECURITY_STATS_RESET                        0x000a0e9du
#define VSTLATTR_KT_THRESHCLASSAREA_APPLY_BOUNDARY_CHANGES   0x00060ea0u
#define VSTLATTR_KT_THRESHCLASSAREA_CANCEL_BOUNDARY_CHANGES  0x00060ea1u
#define VSTLATTR_KT_THRESHCLASSAREA_APPLY_ALARM_CHANGES      0x00060ea2u
#define VSTLATTR_KT_THRESHCLASSAREA_CANCEL_ALARM_CHANGES     0x00060ea3u
#define VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE               0x000a0ec0u
#define VSTLATTR_DIAG_PORT_PROFILE_INTV_SETTING              0x00060ec1u
#define VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING              0x00050ec2u
#define VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING           0x00060ec3u
#define VSTLATTR_DIAG_PORT_PROFILE_PATTERN_SETTING           0x00060ec4u
#define VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING        0x00060ec5u
#define VSTLATTR_DIAG_PORT_PROFILE_SEED_SETTING              0x00060ec6u
#define VSTLATTR_SWITCHERROR_LOG_LOGTIMESINCE                0x00050ed1u
#define VSTLATTR_SWITCHERROR_LOG_FILENAME                    0x00070ed2u
#define VSTLATTR_SWITCHSUPPORT_LOG_FILENAME                  0x00070ed3u
#define VSTLATTR_PORT_LOG_LOGTIMESINCE                       0x00060ed4u
#define VSTLATTR_PORT_LOG_FILENAME                           0x00070ed5u
#define VSTLATTR_FRU_LOG_FILENAME                            0x00070ed6u
#define VSTLATTR_SWITCHERROR_LOG_SAVELEVEL                   0x00060ed7u
#define VSTLATTR_SWITCHERROR_LOG_CLEAR_ERRORLOG              0x000a0ed8u
#define VSTLATTR_KVR_MATRIX_FABRICOPCODE                     0x000a0ee0u
#define VSTLATTR_KVR_MATRIX_MATRIXOPCODE                     0x00040ee2u
#define VSTLATTR_KVR_MATRIX_INITIATOR_OIDSET                 0x800b0ee3u
#define VSTLATTR_KVR_MATRIX_TARGET_OIDSET                    0x800b0ee4u
#define VSTLATTR_KVR_MATRIX_MATRIXMAP                        0x00070ee5u
#define VSTLATTR_SESSION_RETRY_COUNT                         0x00060ef5u
#define VSTLATTR_SESSION_RETRY_INTERVAL                      0x00060ef6u
#define VSTLATTR_SNMPCFG_MIB_CAP                             0x00060f00u
#define VSTLATTR_SNMPCFG_SYS_DESCR                           0x00110f01u
#define VSTLATTR_SNMPCFG_SYS_LOCATION                        0x00110f02u
#define VSTLATTR_SNMPCFG_SYS_CONTACT                         0x00110f03u
#define VSTLATTR_SNMPCFG_EVENT_TRAP_LEVEL                    0x00060f04u
#define VSTLATTR_SNMPCFG_AUTH_TRAPS_ENABLED                  0x00060f05u
#define VSTLATTR_SNMPCFG_COMMUNITY_INFO_SET                  0x001b0f06u
#define VSTLATTR_SNMPCFG_ACCESS_INFO_SET                     0x001c0f07u
#define VSTLATTR_KTFRUCFG_ALARM_STATE                        0x00060f20u
#define VSTLATTR_KTFRUCFG_ALARM_LEVEL                        0x00060f21u
#define VSTLATTR_KTFRUCFG_STATUS                             0x00060f24u
#define VSTLATTR_KTFRUCFG_APPLY_ALARM_CHANGES                0x00060f25u
#define VSTLATTR_KTFRUCFG_CANCEL_ALARM_CHANGES               0x00060f26u
#define TEQATTR_PORT_STATE                                   0x00040108u
#define TEQATTR_PORT_SPEED                                   0x00040111u
#define TEQATTR_PORT_DISTANCE                                0x00040112u
#define TEQATTR_LINK_DISTANCE                                0x00040112u
#define TEQATTR_TX_LNK_COST                                  0x00040113u
#define TEQATTR_SYMBOLIC_NAME                                0x00110118u
#define TEQATTR_TRUNK_DISABLE                                0x0004011cu
#define TEQATTR_IPADDR_INBAND                                0x000f0202u
#define TEQATTR_IPADDR_OUTBAND                               0x000f0203u
#define TEQATTR_SWITCH_NAME                                  0x0011020bu
#define TEQATTR_LOGIN_PW                                     0x0015020fu
#define TEQATTR_SWITCH_STATE                                 0x00040212u
#define TEQATTR_SWITCH_TIME                                  0x00050213u
#define TEQATTR_SWITCH_TIME_ZONE                             0x00050214u
#define TEQATTR_INBAND_NETMASK                               0x000f0216u
#define TEQATTR_OUTBAND_NETMASK                              0x000f0217u
#define TEQATTR_IP_GATEWAY                                   0x000f0218u
#define TEQATTR_KT_EVENTS_ENABLE                             0x00060224u
#define TEQATTR_PHYS_SWITCHGROUP_OID                         0x000b0225u
#define TEQATTR_EMBD_SWITCH_BASE_IP                          0x000f0229u
#define TEQATTR_EMBD_SWITCH_BASE_DOMAIN                      0x0004022au
#define TEQATTR_EMBD_SWITCH_EPORT_MODE                       0x0006022bu
#define TEQATTR_EMBD_SWITCH_BOX_SERIALNUMBER                 0x0007022cu
#define TEQATTR_PHYS_GROUP_NAME                              0x0007022fu
#define TEQATTR_CP_HASTATE                                   0x00050275u
#define TEQATTR_NODE_SYMB_NAME                               0x00110422u
#define TEQATTR_FABRIC_ENABLE_EVENT                          0x00040905u
#define TEQATTR_ZONE_MEMBERS                                 0x800b0a06u
#define TEQATTR_ZONE_ALIAS_MEMBERS                           0x800b0a08u
#define TEQATTR_ZONE_CFG_MEMBERS                             0x800b0b02u
#define TEQATTR_ZONE_CFG_ACTIVATED                           0x000a0b03u
#define TEQATTR_ACTIVATE_ZONE_SET                            0x000a0b0du
#define TEQATTR_DEACTIVATE_AZDB                              0x000a0b0eu
#define TEQATTR_CLEAR_FZDB                                   0x000a0b0fu
#define TEQATTR_ZONE_TR_ACTIVE                               0x000a0b23u
#define TEQATTR_ZONE_TR_COMMIT                               0x000a0b24u
#define TEQATTR_ZONE_TR_VALIDATE                             0x000a0b25u
#define TEQATTR_DEFAULT_ZONING_BEHAVIOR                      0x00040b2au
#define TEQATTR_ZONEMEM_TARGET_TYPING                        0x000a0b2cu
#define TEQATTR_ZONING_REFRESH                               0x000a0b2du
#define TEQATTR_ZONE_MEMBER_TARGET                           0x000b0b31u
#define TEQATTR_ZONE_MEMBER_MODIFIER                         0x00070b32u
#define TEQATTR_ZONE_MEMBER_TYPE                             0x00040b33u
#define TEQATTR_COMMIT_ZONE_TR                               0x000a0b36u
#define TEQATTR_VALIDATE_ZONE_TR                             0x000a0b37u
#define TEQATTR_PORTMODULE_STATE                             0x00040e24u
#define TEQATTR_PORT_STATS_RESET                             0x000a0e41u
#define TEQATTR_PORT_ERRORS_RESET                            0x000a0e71u
#define TEQATTR_SECURITY_TR_ACTIVE                           0x000a0e93u
#define TEQATTR_COMMIT_SECURITY_TR                           0x000a0e94u
#define TEQATTR_FCSADMIN_PASSWORD                            0x00070e96u
#define TEQATTR_NONFCSADMIN_PASSWORD                         0x00070e97u
#define TEQATTR_ACTIVATEPOLICY_SET                           0x000a0e98u
#define TEQATTR_SEC_STATS_RESET                              0x000a0e9du
#define TEQATTR_KT_APPLY_BOUNDARY_CHANGES                    0x00060ea0u
#define TEQATTR_KT_CANCEL_BOUNDARY_CHANGES                   0x00060ea1u
#define TEQATTR_KT_APPLY_ALARM_CHANGES                       0x00060ea2u
#define TEQATTR_KT_CANCEL_ALARM_CHANGES                      0x00060ea3u

/* ---- Session and error records ------------------------------------------- */

#define ORV_OBJTYPE_SESSION 68
#define ORV_OBJTYPE_ERROR 0xFF00

/* A session (object type 68). pProxySwitches points to the proxy switch's
 * identifier followed by an entry with an empty text; the list lies in the
 * same block as the record and is released with it. */
typedef struct ObjTypeSession {
    uint16_t objType;
    OID_t oid;
    OID_t fabric;
    OID_t *pProxySwitches;
    int32_t accessPermission;
    time_t startTime;
    time_t lastAccessTime;
    uint32_t accessCount;
    uint32_t transactionLock;
    uint32_t retryCount;
    uint32_t retryInterval;
} ObjTypeSession;

/* Stands in for an object that could not be built (object type 0xFF00). */
typedef struct ObjTypeError {
    uint16_t objType;
    OID_t oid;
    OID_t failedObject;
    int32_t errorCode;
} ObjTypeError;

/* ---- Object model records: fabric, switch, switch picture, port module,
 * port, node, device, route (the N-port with the fabric services records) - */

#define ORV_OBJTYPE_PORT 1
#define ORV_OBJTYPE_SWITCH 2
#define ORV_OBJTYPE_HUB 3
#define ORV_OBJTYPE_NODE 4
#define ORV_OBJTYPE_DEVICE 5
#define ORV_OBJTYPE_FABRIC 9
#define ORV_OBJTYPE_PORT_STATS 18
#define ORV_OBJTYPE_PORT_ERRORS 19
#define ORV_OBJTYPE_PORT_MODULE 23
#define ORV_OBJTYPE_ISL 64
#define ORV_OBJTYPE_SWITCH_GIF 144

/* SwitchRole of a switch record: the principal switch of its fabric, another
 * switch, or a switch that is not online (every switch whose SwitchState is
 * not ORV_SWITCH_STATE_ONLINE). */
#define ORV_SWITCH_ROLE_PRINCIPAL 566
#define ORV_SWITCH_ROLE_OTHER 567
#define ORV_SWITCH_ROLE_NOT_ONLINE 568
/* SwitchState of a switch record, from the state the switch reports: its
 * codes 1 to 4 read 560 to 563 (563 the switch's fourth state; 0, 5 and 6
 * pass unchanged). Only ORV_SWITCH_STATE_ONLINE means online. A switch of
 * firmware 2.2 reports no state and always reads ORV_SWITCH_STATE_UNKNOWN;
 * ORV_SWITCH_STATE_OFFLINE is the state in which the library takes a switch
 * as unreachable. Writing VSTLATTR_SWITCH_STATE takes the same values. */
#define ORV_SWITCH_STATE_UNKNOWN 560
#define ORV_SWITCH_STATE_ONLINE 561
#define ORV_SWITCH_STATE_OFFLINE 562

/* PortType of port and N-port records. ORV_PORT_TYPE_OTHER is a port of no
 * type the library recognises; ORV_PORT_TYPE_SWITCH_PORT is what the
 * switch's port list gives a port before its own record is read (a port's
 * record may also read 329, the switch's last port-type code). An attached
 * port of type N_Port or NL_Port is an N-port (object type 26). */
#define ORV_PORT_TYPE_OTHER 320
#define ORV_PORT_TYPE_F_PORT 321
#define ORV_PORT_TYPE_FL_PORT 322
#define ORV_PORT_TYPE_E_PORT 323
#define ORV_PORT_TYPE_N_PORT 324
#define ORV_PORT_TYPE_NL_PORT 325
#define ORV_PORT_TYPE_B_PORT 326
#define ORV_PORT_TYPE_SWITCH_PORT 327
/* PortState of a port record, 0 to 5 as the switch reports it: 2 an enabled
 * port, 3 a disabled one, 1 a state the library could not read (4 and 5 are
 * the switch's other states). VSTLATTR_PORT_STATE writes 2 or 3. */
#define ORV_PORT_STATE_UNKNOWN 1
#define ORV_PORT_STATE_ENABLED 2
#define ORV_PORT_STATE_DISABLED 3

/* Lists of 16-character address texts in records; each list ends with an
 * entry whose first character is NUL. */
typedef char OrvAddrText[16];

/* A fabric (object type 9). The four identifier lists lie in the same block
 * as the record, in the order Switch, Platform, ProxySwitch, ISL, each ended
 * by an entry with an empty text. FabricType and SecurityCapabilities are
 * filled when VersionMark has the bit of value 2. */
typedef struct ObjTypeFabric {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
    OID_t ZoningCapabilities;
    OID_t *Switch;
    OID_t *Platform;
    OID_t *ProxySwitch;
    OID_t *ISL;
    OID_t Session;
    uint16_t EnableEventNotifications;
    OID_t KVRCapabilities;
    uint32_t VersionMark;
    uint16_t FabricType;
    OID_t SecurityCapabilities;
} ObjTypeFabric;

/* An inter-switch link (object type 64). Owner is the session's fabric;
 * SwitchPort1 and SwitchPort2 name the ports at the two ends (empty when the
 * port numbers lie outside the switches' port lists). The link's ends are
 * ordered by switch WWN, so one link has one identifier whichever end
 * reports it. */
typedef struct ObjTypeISL {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    OID_t SwitchPort1;
    OID_t SwitchPort2;
    uint16_t ISLLinkType;
    uint16_t ISLLinkCost;
    uint16_t ISLLinkCount;
} ObjTypeISL;

/* A switch (object type 2). Every list and text the record points to lies in
 * the same block behind it: PortModule (identifiers ended by an empty one),
 * NameServerAddrSet, SysLogDIP, SecureBanner, SNTPAddress. VersionMark says
 * which groups are filled: 0 (switches of firmware 2.2 to 3.0), 3 (the
 * group from HWZoningCapabilities to QLAlpaBitmap), 7 (also the group from
 * SecureBanner on). LoginPassword is always empty: the library never hands
 * out the switch's password. */
typedef struct ObjTypeSwitch {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
    uint16_t DomainId;
    uint16_t SwitchRole;        /* ORV_SWITCH_ROLE_... */
    char InBandAddr[16];
    char OutBandAddr[16];
    char InBandNetMask[16];
    char OutBandNetMask[16];
    char IPGateway[16];
    int32_t IsManageable;
    uint16_t SwitchState;       /* ORV_SWITCH_STATE_...; online: ORV_SWITCH_STATE_ONLINE */
    uint16_t SwitchStatus;
    uint32_t SwitchId;
    int32_t SwitchTime;
    int32_t SwitchTimeZone;
    String_t VendorName;
    String_t Model;
    String_t MfgName;
    String_t MfgModel;
    String_t FirmwareVersion;
    String_t SwitchName;
    int32_t ZoningInstalled;
    char LoginName[32];
    char LoginPassword[32];
    uint16_t MaxNumberOfModules;
    OID_t *PortModule;
    OID_t Owner;
    int32_t APIVersion;         /* object-model level of FirmwareVersion */
    OID_t SwitchGIF;
    int32_t VersionMark;
    OID_t EnclosureObject;
    uint16_t HWZoningCapabilities;
    uint16_t SWZoningCapabilities;
    uint16_t CurrentZoningEnforcement;
    int32_t TrunkingCapable;
    int32_t KestruneEventsEnable;
    OID_t SecurityStats;
    int32_t ValidCertificateInstalled;
    String_t MfgSerialNumber;
    uint16_t QLSwitchEnabled;
    OID_t QLPartner;
    uint16_t QLPartnerEnabled;
    unsigned char QLAlpaBitmap[16];
    char *SecureBanner;
    uint16_t BeaconEnable;
    int32_t UpTime;
    String_t BootUpReason;
    int32_t LastConfigChangeTime;
    uint16_t RLSServiceEnable;
    uint16_t PortLogEnable;
    OID_t SwitchSupportLog;
    OID_t SwitchErrorLog;
    int32_t FICONCapable;
    uint16_t IDIDEnable;
    OID_t SwitchRNIDOID;
    uint32_t DomainConfirmed;
    OrvAddrText *SNTPAddress;
    uint32_t MSCapability;
    String_t DomainName;
    OrvAddrText *NameServerAddrSet;
    OID_t SNMPCfg;
    OrvAddrText *SysLogDIP;
    int16_t SecFCSFailover;
    OID_t SwitchFSPFInterface;
    OID_t SwitchMemoryUsage;
    OID_t SwitchStatusObject;
    OID_t SwitchVoltageLevel;
    OID_t SwitchCoreFiles;
} ObjTypeSwitch;

/* The picture of a switch (object type 144): GIFBufLen bytes of a GIF image
 * at GIFBuf, in the same block as the record. */
typedef struct ObjTypeSwitchGIF {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    unsigned char *GIFBuf;
    uint32_t GIFBufLen;
    int32_t GIFWidth;
    int32_t GIFHeight;
} ObjTypeSwitchGIF;

/* A port module (object type 23): a slot of a switch and its ports. The
 * temperature readings are PortModuleNumTempSensors values. */
typedef struct ObjTypePortModule {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint16_t ModuleSlotNumber;
    uint16_t ModulePortCount;
    uint16_t StartSwitchPortIndex;
    uint16_t PortModuleState;
    uint16_t PortModuleStatus;
    OID_t *Port;
    int32_t VersionMark;
    /* VersionMark bit 2 */
    String_t PortModuleOEMSN;
    String_t PortModuleSN;
    String_t PortModuleMfgDate;
    String_t PortModulePartNumber;
    String_t PortModuleRevision;
    uint16_t PortModuleNumTempSensors;
    int32_t *PortModuleTempSensorValueSet;
    /* VersionMark bit 4 */
    uint16_t PortModuleBeaconEnable;
} ObjTypePortModule;

/* A switch port (object type 1). The GBIC texts may be null. */
typedef struct ObjTypePort {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
    OID_t Owner;
    uint16_t PortState;         /* ORV_PORT_STATE_... */
    uint16_t PortStatus;
    uint16_t PortPhysicalState;
    uint32_t PortId;
    uint16_t PortNumber;
    uint16_t PortType;          /* ORV_PORT_TYPE_... */
    uint16_t PortSpeed;
    uint16_t PortLinkDistance;
    uint16_t TxLinkRouteCost;
    uint16_t GBICType;
    char *GBICSerialNum;
    char *GBICMfg;
    unsigned char FC4Protocol[32];
    uint8_t ClassOfService;
    OID_t PortStats;
    OID_t PortErrors;
    OID_t *AttchPort;
    int32_t VersionMark;
    /* VersionMark bit 2 */
    int16_t TrunkMasterPortNum;
    int16_t TrunkDisable;
    uint16_t QLPortEnabled;
    /* VersionMark bit 4 (level 33000): the switch's port configuration flags.
     * PortEnable is their bit 25 (port enabled in the switch's configuration)
     * as the switch reports it. Writing VSTLATTR_PORT_ENABLE enables (1) or
     * disables (0) the port itself: what changes is PortState, not this bit. */
    uint16_t PortEnable;
    uint16_t PortCfgPersistentEnable;
    uint16_t PortCfgLockGport;
    uint16_t PortCfgLockLport;
    uint16_t PortCfgEportDisable;
    uint16_t PortCfgISLModeEnable;
    uint16_t PortCfgSpeed;
    String_t PortName;
    int32_t PortSFPTemp;
    int32_t PortSFPRxp;
    int32_t PortSFPTxp;
    int32_t PortSFPCurrent;
    int32_t PortSFPVoltage;
    OID_t DiagProfile;
    OID_t PortLog;
    OID_t SwappedPort;
    OID_t PortAvailability;
    String_t PortLinkInfo;
} ObjTypePort;

/* An end node (object type 4) with its N-ports and, with VersionMark bit 4,
 * its host bus adapters. */
typedef struct ObjTypeNode {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
    OID_t Device;
    uint32_t Attached;
    String_t NodeSymbolicName;
    OID_t *Ports;
    uint32_t VersionMark;
    OID_t *HBA;
} ObjTypeNode;

/* A node's storage personality (object type 5): the SCSI inquiry data, its
 * valid byte count in the length field. */
typedef struct ObjTypeDevice {
    uint16_t objType;
    OID_t oid;
    uint16_t DeviceType;
    String_t SCSIInquiryString;
    OID_t Node;
} ObjTypeDevice;

/* A route (object type 17): the switch ports a frame leaves by, in order. */
typedef struct ObjTypeRoute {
    uint16_t objType;
    OID_t oid;
    OID_t *TxPort;
} ObjTypeRoute;

/* A port's readings: its statistics (object type 18), error counters (19)
 * and availability (54). The byte counters of ObjTypePortStats (RateTxByte,
 * RateRxByte, RateTxPeakByte, RateRxPeakByte, CntTxByte, CntRxByte) count
 * bytes. The Reset fields are 0 in records handed out. */
#define ORV_OBJTYPE_PORT_AVAILABILITY 54

typedef struct ObjTypePortStats {
    uint16_t objType;
    OID_t oid;
    int16_t PortStatsReset;
    uint16_t RateSamplePeriod;
    CNT64_t RateTxFrame;
    CNT64_t RateRxFrame;
    CNT64_t RateTxPeakFrame;
    CNT64_t RateRxPeakFrame;
    CNT64_t RateTxByte;
    CNT64_t RateRxByte;
    CNT64_t RateTxPeakByte;
    CNT64_t RateRxPeakByte;
    CNT64_t CntTxByte;
    CNT64_t CntRxByte;
    CNT64_t CntTxFrame;
    CNT64_t CntRxFrame;
    CNT64_t CntBBCreditZero;
    CNT64_t CntInputBuffersFull;
    CNT64_t CntFBSYFrames;
    CNT64_t CntPBSYFrames;
    CNT64_t CntFRJTFrames;
    CNT64_t CntPRJTFrames;
    CNT64_t CntRxClass1Frames;
    CNT64_t CntRxClass2Frames;
    CNT64_t CntRxClass3Frames;
    CNT64_t CntRxClass3Discards;
    CNT64_t CntRxMcastFrames;
    CNT64_t CntTxMcastFrames;
} ObjTypePortStats;

typedef struct ObjTypePortErrors {
    uint16_t objType;
    OID_t oid;
    int16_t PortErrorsReset;
    CNT64_t CntTxLinkResets;
    CNT64_t CntRxLinkResets;
    CNT64_t CntTxOfflineSequences;
    CNT64_t CntRxOfflineSequences;
    CNT64_t CntLinkFailures;
    CNT64_t CntInvalidCRCErrors;
    CNT64_t CntInvalidTxWords;
    CNT64_t CntPrimeSeqProtoErrors;
    CNT64_t CntSignalLosses;
    CNT64_t CntSyncLosses;
    CNT64_t CntInvalidOrderedSets;
    CNT64_t CntRxFramesTooLong;
    CNT64_t CntRxTruncFrames;
    CNT64_t CntAddressIdErrors;
    CNT64_t CntDelimiterErrors;
    CNT64_t CntRxEncodingDisparityErr;
    CNT64_t CntTooManyRdys;
    CNT64_t CntRxEncOutFrames;
    CNT64_t CntMcastTimedOuts;
    CNT64_t CntRxLCs;
} ObjTypePortErrors;

/* Owner is the port ("0001" + its WWN). Times as the switch counts them. */
typedef struct ObjTypePortAvailability {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t NumberOfFailures;
    uint32_t TotalDownTime;
    uint32_t TotalUpTime;
    uint32_t TotalOfflineTime;
} ObjTypePortAvailability;
#define ORV_OBJTYPE_PLATFORM 15

/* A management platform of the fabric's platform database (object type 15).
 * Owner is the fabric (empty for a platform without one). PlatformNode (node
 * identifiers) and ManagementAddrSet (one address per entry, rendered as
 * "IPAddress") lie in the same block as the record, each ended by an empty
 * entry. As the input of a platform creation both lists may be null. */
typedef struct ObjTypePlatform {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint16_t PlatformType;
    String_t PlatformName;
    OID_t *PlatformNode;
    String_t *ManagementAddrSet;
} ObjTypePlatform;

/* ---- Object records of the fabric services -------------------------------- */

#define ORV_OBJTYPE_HBA 7
#define ORV_OBJTYPE_ZONE_MEMBER 22
#define ORV_OBJTYPE_NPORT 26
#define ORV_OBJTYPE_KVR_CAPABILITIES 128
#define ORV_OBJTYPE_KVR_MATRIX 129
#define ORV_OBJTYPE_KVR_MONITORS 130
#define ORV_OBJTYPE_KVR_OPRESULTS 131

/* A host bus adapter (object type 7) as the fabric's FDMI database knows it.
 * Port points to the adapter's N-port identifiers, ended by an entry with an
 * empty text; the list lies in the same block as the record. */
typedef struct ObjTypeHBA {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
    OID_t *Port;
    OID_t Node;
    String_t Manufacturer;
    String_t SerialNumber;
    String_t Model;
    String_t ModelDescription;
    String_t HardwareVersion;
    String_t DriverVersion;
    String_t ROMVersion;
    String_t FirmwareVersion;
    String_t OSNameAndVersion;
    uint32_t MaxCTPayload;
    char *VendorSpecificData; /* always null */
} ObjTypeHBA;

/* An attached N-port (object type 26). The identifier lists lie in the same
 * block as the record, each ended by an entry with an empty text. The
 * adapter fields (HBA to OsDeviceName) are filled when VersionMark has the
 * bit of value 4. */
typedef struct ObjTypeNPort {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
    OID_t Owner;
    uint32_t PortId;
    uint16_t PortType;          /* ORV_PORT_TYPE_..., a device's port N_PORT or NL_PORT */
    unsigned char FC4Protocol[32];
    uint8_t ClassOfService;
    String_t PortSymbolicName;
    OID_t PortErrors;
    OID_t *AttchPort;
    uint32_t VersionMark;
    uint16_t PortDeviceType;
    OID_t HBA;
    unsigned char SupportedFC4Type[32];
    uint32_t SupportedSpeed;
    uint32_t MaxFrameSize;
    String_t OsDeviceName;
    OID_t *ELSNodeRNID;
    OID_t ELSLIRR;
    OID_t *ELSRLIR;
} ObjTypeNPort;

/* ZMType of a zone member: the modifier its name carries. ORV_ZMTYPE_NONE and
 * ORV_ZMTYPE_FAHOST ("H{...}") take an empty ZoneMemberModifier,
 * ORV_ZMTYPE_LUN ("(n)") and ORV_ZMTYPE_ALPA ("[n]", on a QL zone) a
 * non-empty one. */
#define ORV_ZMTYPE_NONE 0
#define ORV_ZMTYPE_LUN 1
#define ORV_ZMTYPE_ALPA 2
#define ORV_ZMTYPE_FAHOST 3

/* A member of a zone or alias (object type 22): its target (an N-port, a
 * node or a domain-and-port reference) and the zone that holds it. */
typedef struct ObjTypeZoneMember {
    uint16_t objType;
    OID_t oid;
    OID_t ZoneMemberTarget;
    uint16_t ZMType;            /* ORV_ZMTYPE_... */
    char *ZoneMemberModifier;
    OID_t Owner;
} ObjTypeZoneMember;

/* ---- Zoning records ------------------------------------------------------------ */
/* Every zoning record, its identifier arrays (each ended by an entry whose text
 * is empty) and its texts lie in one block released with one orvFreeObject.
 * Zone, alias, zone set and member records are also the definition records of
 * CreateFabricObject, whose Owner is not read. */

#define ORV_OBJTYPE_ZONE 10
#define ORV_OBJTYPE_ZONE_SET 11
#define ORV_OBJTYPE_ZONE_ALIAS 20
#define ORV_OBJTYPE_ZONING_CAPABILITIES 21
#define ORV_OBJTYPE_FULL_ZONE_DB 24
#define ORV_OBJTYPE_ACTIVE_ZONE_DB 25
/* Query-only types of GetObjectsByType: the active database's zones and device
 * members, everything of the full database, and both. */
#define ORV_OBJTYPE_ACTIVE_ZONE_DB_CONTENTS 0xFFF4
#define ORV_OBJTYPE_FULL_ZONE_DB_CONTENTS 0xFFF5
#define ORV_OBJTYPE_ALL_ZONE_DB_CONTENTS 0xFFF6
#define ORV_OBJTYPE_UNDEFINED_ZONING_OBJECT 0xFFFB
/* References that stand for no stored object: the identifier alone carries
 * domain and port ("f000" + domain + port + twelve zeros) or the WWN. */
#define ORV_OBJTYPE_DOMAIN_PORT_REF 0xF000
#define ORV_OBJTYPE_UNTYPED_WWN 0xFFF7
#define ORV_OBJTYPE_WWN_REF 0xFFF8
#define ORV_OBJTYPE_UNKNOWN_WWN 0xFFF9

/* ZoneType of a zone: standard, QL, FA, or the switch's seventh kind (edited
 * as a standard zone). */
#define ORV_ZONE_TYPE_STANDARD 1
#define ORV_ZONE_TYPE_QL 2
#define ORV_ZONE_TYPE_FA 3
#define ORV_ZONE_TYPE_PRO 4
/* ZoneSubType of a zone: ORV_ZONE_SUBTYPE_NONE for a name without "/"; a name
 * with "/" reads ORV_ZONE_SUBTYPE_IP when it holds "IP", else
 * ORV_ZONE_SUBTYPE_VI when it holds "VI", else ORV_ZONE_SUBTYPE_OTHER. */
#define ORV_ZONE_SUBTYPE_NONE 0
#define ORV_ZONE_SUBTYPE_IP 5
#define ORV_ZONE_SUBTYPE_OTHER 8
#define ORV_ZONE_SUBTYPE_VI 255

/* A zone (object type 10). Owner: the full or the active zone database. */
typedef struct ObjTypeZone {
    uint16_t objType;
    OID_t oid;
    char *ZoneName;
    uint16_t ZoneType;          /* ORV_ZONE_TYPE_... */
    uint32_t ZoneSubType;       /* ORV_ZONE_SUBTYPE_... */
    OID_t *Member;
    OID_t Owner;
} ObjTypeZone;

/* A zone set (object type 11) of the full zone database. ActivateZoneSet: 1
 * for the zone set in effect. In a definition record given to
 * CreateFabricObject inside the zoning transaction, 1 activates the new zone
 * set at once: the activation commits the transaction's edits and ends the
 * transaction (a commit after it answers ORV_ERR_NO_TRANSACTION). */
typedef struct ObjTypeZoneSet {
    uint16_t objType;
    OID_t oid;
    char *ZoneSetName;
    int16_t ActivateZoneSet;    /* 1 in effect (ORV_ZONE_SET_ACTIVATE), 0 not */
    OID_t *Member;
    OID_t Owner;
} ObjTypeZoneSet;

/* A zone alias (object type 20) of the full zone database. */
typedef struct ObjTypeZoneAlias {
    uint16_t objType;
    OID_t oid;
    char *ZoneAliasName;
    OID_t *Member;
    OID_t Owner;
} ObjTypeZoneAlias;

/* A checksum of a zone database as the switch reports it. */
typedef struct ObjTypeZoneDBChecksum {
    uint32_t ChecksumSupported;
    uint32_t ChecksumValue;
} ObjTypeZoneDBChecksum;

/* The values of the zoning writes (AddAttributes, a pointer to an int16_t):
 * on the zoning capabilities object TEQATTR_ZONE_TR_ACTIVE takes
 * ORV_ZONE_TRANSACTION_START or ORV_ZONE_TRANSACTION_ABANDON (roll back),
 * TEQATTR_ZONE_TR_COMMIT ORV_ZONE_TRANSACTION_COMMIT and TEQATTR_ZONE_TR_VALIDATE
 * ORV_ZONE_TRANSACTION_VALIDATE; on a zone set TEQATTR_ZONE_CFG_ACTIVATED takes
 * ORV_ZONE_SET_ACTIVATE or ORV_ZONE_SET_DEACTIVATE; on the active zone
 * database TEQATTR_DEACTIVATE_AZDB takes 1 (the zone set in effect is
 * deactivated). Any other value is refused (ORV_ERR_INVALID_PARAMETER). */
#define ORV_ZONE_TRANSACTION_ABANDON 0
#define ORV_ZONE_TRANSACTION_START 1
#define ORV_ZONE_TRANSACTION_COMMIT 1
#define ORV_ZONE_TRANSACTION_VALIDATE 1
#define ORV_ZONE_SET_DEACTIVATE 0
#define ORV_ZONE_SET_ACTIVATE 1

/* The zoning capabilities of a fabric (object type 21, "0015" + the fabric's
 * WWN): limits (-1, or all bits set for the sizes, when unknown), checksums,
 * the session's zoning transaction flags, the names the last validation
 * found in error (at most 63 characters each), and the fabric's default
 * zoning behaviour. Owner: the fabric. */
typedef struct ObjTypeZoningCapabilities {
    uint16_t objType;
    OID_t oid;
    uint32_t ZoningEnabled;
    uint32_t DefaultZoneSetSupported;
    OID_t ActiveZoneDB;
    OID_t FullZoneDB;
    ObjTypeZoneDBChecksum ActiveZoneDBChecksum;
    ObjTypeZoneDBChecksum FullZoneDBChecksum;
    int16_t ZoneTransactionActive;   /* 1 while this session's transaction is open */
    int16_t ZoneTransactionCommit;
    uint32_t ZoneTransactionDirty;   /* 1 once an edit was made in it */
    int16_t ZoneTransactionValidate;
    int16_t ZoneMemberTargetTyping;
    int16_t ZoningRefresh;
    uint16_t ValidationError;
    char ValidationZoneSetName[64];
    char ValidationZoneName[64];
    char ValidationZoneMemberName[64];
    int16_t ZoneMaxSets;
    int16_t ZoneMaxZonesPerSet;
    int16_t ZoneMaxZones;
    int16_t ZoneMaxMembers;
    int16_t ZoneMaxNameLen;
    uint32_t ZoneDbMaxSize;
    uint32_t ZoneDbAvailableSize;
    int32_t VersionMark;
    uint16_t DefaultZoningBehavior;
    OID_t Owner;
} ObjTypeZoningCapabilities;

/* The defined zone database of a fabric (object type 24, "0018" + the
 * fabric's WWN): the zone members no zone or alias has taken yet, its zone
 * sets, aliases and zones. Owner: the zoning capabilities. */
typedef struct ObjTypeFullZoneDB {
    uint16_t objType;
    OID_t oid;
    OID_t *UnusedZoneMembers;
    OID_t *ZoneSet;
    OID_t *ZoneAlias;
    OID_t *Zone;
    int16_t ClearFullZoneDb;
    OID_t Owner;
} ObjTypeFullZoneDB;

/* The zone configuration in effect (object type 25, "0019" + the fabric's
 * WWN): the active zone set's name and its zones. Owner: the zoning
 * capabilities. */
typedef struct ObjTypeActiveZoneDB {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    char *ZoneSetName;
    int16_t DeactivateActiveZoneDb;
    OID_t *Zone;
} ObjTypeActiveZoneDB;

/* A member name of a zone or zone set that names no known zoning object
 * (object type 65531). Owner: the zone or zone set that lists it. */
typedef struct ObjTypeUndefinedZoningObject {
    uint16_t objType;
    OID_t oid;
    char *UndefinedObjName;
    OID_t Owner;
} ObjTypeUndefinedZoningObject;

/* A domain-and-port reference (object type 0xF000). */
typedef struct ObjTypeDomainPortRefObject {
    uint16_t objType;
    OID_t oid;
    int32_t DomainId;
    int32_t PortId;
} ObjTypeDomainPortRefObject;

/* A WWN reference (object types 0xFFF7 to 0xFFF9): the WWN, most significant
 * byte first as in the identifier. */
typedef struct ObjTypeWWNObject {
    uint16_t objType;
    OID_t oid;
    unsigned char WWN[8];
} ObjTypeWWNObject;

/* The performance-monitor capabilities of a fabric (object type 128): its
 * matrices, ended by an entry of zeros, in the same block. */
typedef struct ObjTypeKVRCapabilities {
    uint16_t objType;
    OID_t oid;
    OID_t owner;
    OID_t *matrices;
} ObjTypeKVRCapabilities;

/* A performance-monitor matrix (object type 129): initiators (rows) and
 * targets (columns), each list ended by an entry of zeros, and the map of
 * numInitiators x numTargets characters "0"/"1" selecting pairs, row by row.
 * The lists and the map lie in the same block as the record. */
typedef struct ObjTypeKVRMatrix {
    uint16_t objType;
    OID_t oid;
    OID_t owner;
    uint16_t fabricOpCode;
    uint16_t matrixOpCode;
    OID_t opResults;
    OID_t monitors;
    uint32_t numInitiators;
    OID_t *initiators;
    uint32_t numTargets;
    OID_t *targets;
    char *matrixMap;
} ObjTypeKVRMatrix;

/* One dynamic end-to-end monitor: its ports, its state and three counts. */
typedef struct KVRMonitorEntry {
    OID_t initiator;
    OID_t target;
    uint16_t status;
    CNT64_t txWords;
    CNT64_t rxWords;
    CNT64_t crcErrors;
} KVRMonitorEntry;

/* The monitors a matrix's fabric holds (object type 130); the list ends with
 * an entry of zeros and lies in the same block. */
typedef struct ObjTypeKVRMonitors {
    uint16_t objType;
    OID_t oid;
    OID_t owner;
    uint32_t queryStartTimeStamp;
    uint32_t queryCompleteTimeStamp;
    uint32_t numMonitors;
    KVRMonitorEntry *monitorList;
} ObjTypeKVRMonitors;

/* The outcome of a matrix's last operation (object type 131): one character
 * per pair ("0" not run, "1" done, other digits the failure's kind). */
typedef struct ObjTypeKVROpResults {
    uint16_t objType;
    OID_t oid;
    OID_t owner;
    uint32_t lastOpCode;
    uint32_t opCompleteTimeStamp;
    uint32_t numInitiators;
    OID_t *initiators;
    uint32_t numTargets;
    OID_t *targets;
    char *retCodeMatrix;
} ObjTypeKVROpResults;

/* The security capabilities of a fabric (object type 32). The transaction
 * fields are the session's own security-transaction flags; the passwords are
 * never filled in a record handed out. SecDBStatus holds the database status
 * only when it is 1 (busy) or -2 (as 16 bits: 65534), else 0. */
typedef struct ObjTypeSecurityCapabilities {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint16_t SecureModeEnabled;
    OID_t ActivePolicySet;
    OID_t DefinedPolicySet;
    uint16_t SecurityTransactionActive;
    uint16_t CommitSecurityTransaction;
    uint16_t SecurityTransactionDirty;
    char *FCSAdminPassword;    /* always null */
    char *NonFCSAdminPassword; /* always null */
    OID_t PrimaryFCS;
    char PolicyVersionStamp[128];
    uint16_t SecDBStatus;
    uint16_t SecVersionReset;
} ObjTypeSecurityCapabilities;

/* The active (type 33) or defined (type 48) policy set: its policies, ended
 * by an entry with an empty text, in the same block. */
typedef struct ObjTypeSecurityPolicySet {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint16_t ActivatePolicySet;
    OID_t *PolicySetOIDSet;
} ObjTypeSecurityPolicySet;

/* An active (type 34) or defined (type 49) security policy: its name and its
 * members (object identifiers, or the member texts themselves for the
 * free-text policies), ended by an entry with an empty text, all in the same
 * block. As a template for creating a defined policy, PolicyMemberSet is read
 * (it may be null or empty). */
typedef struct ObjTypeSecurityPolicy {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    char *PolicyName;
    OID_t *PolicyMemberSet;
} ObjTypeSecurityPolicy;

/* The security violation counters of a switch (object type 50). The nine
 * counters from InvalidSignatures on are meaningful when ExtendedCounterFlags
 * has any of its three lowest bits set (switches of the newest level: 7). */
typedef struct ObjTypeSecurityStats {
    uint16_t objType;
    OID_t oid;
    OID_t Switch;
    uint32_t TelnetPolicyViolations;
    uint32_t HTTPPolicyViolations;
    uint32_t APIPolicyViolations;
    uint32_t SNMPReadPolicyViolations;
    uint32_t SNMPWritePolicyViolations;
    uint32_t SESPolicyViolations;
    uint32_t MSPolicyViolations;
    uint32_t SerialPolicyViolations;
    uint32_t FrontPanelPolicyViolations;
    uint32_t SCCPolicyViolations;
    uint32_t DCCPolicyViolations;
    uint32_t LoginViolations;
    uint32_t ExtendedCounterFlags;
    uint32_t InvalidSignatures;
    uint32_t InvalidCertificates;
    uint32_t InvalidTimestamps;
    uint32_t IncompatibleSecurityDB;
    uint32_t SLAPFailures;
    uint32_t SLAPBadPackets;
    uint32_t TimeServerOutofSynch;
    uint32_t InvalidCommand;
    uint32_t NoFCS;
} ObjTypeSecurityStats;

/* ---- FICON records ------------------------------------------------------- */
/* Extended-link-service data of FICON fabrics, one record per cache entry.
 * Both identifiers of a record (oid and Owner) carry the asking session's id.
 * A fixed-width text of the switch (Type, Model ...) always has length equal
 * to its width, whatever it holds. */

#define ORV_OBJTYPE_ELS_NODE_RNID 81
#define ORV_OBJTYPE_ELS_LIRR 82
#define ORV_OBJTYPE_ELS_RLIR 83
#define ORV_OBJTYPE_ELS_SWITCH_RNID 84

/* Node identification of a FICON channel or control unit (object type 81):
 * identifier "0051", the N-port's WWN and a second WWN of the node (36
 * characters); Owner is the N-port (type 26). Tag is the two tag bytes as
 * four hexadecimal digits. */
typedef struct ObjTypeELSNodeRNID {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t Options;
    int32_t Protocol;
    int32_t Class;
    int32_t Flag;
    String_t Type;              /* width 6 */
    String_t Model;             /* width 3 */
    String_t Manufacturer;      /* width 3 */
    String_t ManufacturerPlant; /* width 2 */
    String_t Sequence;          /* width 12 */
    String_t Tag;               /* width 4 */
} ObjTypeELSNodeRNID;

/* A link-incident-record registration (object type 82): identifier "0052"
 * and the N-port's WWN; Owner is the N-port. Conditional is 0 or 1. */
typedef struct ObjTypeELSLIRR {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t Conditional;
} ObjTypeELSLIRR;

/* A link-incident record (object type 83): identifier "0053", the N-port's
 * WWN, then the time stamp and the transaction id as eight hexadecimal
 * digits each (36 characters); Owner is the N-port. TimeStamp reads
 * "hh:mm:ss MM/DD/YYYY" in UTC. */
typedef struct ObjTypeELSRLIR {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    int32_t Format;
    int32_t LinkFailureType;
    uint32_t TransactionID;
    String_t TimeStamp;
    uint32_t VendorSpecificPortNumber;
} ObjTypeELSRLIR;

/* A switch's own node identification (object type 84): identifier "0054"
 * and the switch's WWN; Owner is the switch (type 2). NodeParameters is the
 * three parameter bytes as six hexadecimal digits. */
typedef struct ObjTypeELSSwitchRNID {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    int32_t Flag;
    String_t NodeParameters;    /* width 6 */
    String_t Type;              /* width 6 */
    String_t Model;             /* width 3 */
    String_t Manufacturer;      /* width 3 */
    String_t ManufacturerPlant; /* width 2 */
    String_t Sequence;          /* width 12 */
    String_t Tag;               /* width 4 */
} ObjTypeELSSwitchRNID;

/* ---- Switch logs -------------------------------------------------------- */
/* Logs a switch produces on request, in one block with their texts. While a
 * file name is set on the log object the text goes into that file and LogData
 * is empty. */

/* The error log of a switch (object type 113). SaveLevel: the switch's saved
 * log level (0 when it could not be read); LastTimeStamp "N/A" when the text
 * was received in memory. */
typedef struct ObjTypeSwitchErrorLog {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t SwitchErrorLogLogTimeSince;
    uint32_t SaveLevel;
    uint32_t ClearErrorLog; /* always 0 */
    char *LastTimeStamp;
    char *LogData;
    char *SwitchErrorLogFileName;
} ObjTypeSwitchErrorLog;

/* The support report of a switch (object type 112). */
typedef struct ObjTypeSwitchSupportLog {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    char *LogData;
    char *SwitchSupportLogFileName;
} ObjTypeSwitchSupportLog;

/* The field-replaceable-unit log of a chassis (object type 115). */
typedef struct ObjTypeFRULog {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    char *LogData;
    char *FRULogFileName;
} ObjTypeFRULog;

/* The log of one port (object type 114). LastTimeStamp: the time stamp of the
 * log's last line, "N/A" when there is none. */
typedef struct ObjTypePortLog {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t PortLogLogTimeSince;
    char *LastTimeStamp;
    char *LogData;
    char *PortLogFileName;
} ObjTypePortLog;

/* ---- Port diagnostics ---------------------------------------------------- */
/* A port's diagnostics profile (object type 97; objects-by-type type 96 lists
 * the profiles of ports whose test is running). The six ...Setting fields are
 * the profile's test settings, sent when a test starts; the Config... fields,
 * times, State (0 initialising, 1 testing, 2 idle), Status (0 success,
 * 1 failure), counters and ErrorCodeString are the switch's report of the
 * port's test. DiagEnable is always 0. */
#define ORV_OBJTYPE_DIAG_PORT_PROFILE 97
#define ORV_OBJTYPE_DIAG_PORT_TESTING 96
typedef struct ObjTypeDiagPortProfile {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t DiagEnable;
    int32_t IntervalSetting;
    int32_t IterationSetting;
    int32_t TimeoutSetting;
    int32_t PatternSetting;
    int32_t PayLoadSizeSetting;
    int32_t SeedSetting;
    int32_t ConfigInterval;
    int32_t ConfigIteration;
    int32_t ConfigTimeout;
    int32_t ConfigPattern;
    int32_t ConfigPayLoadSize;
    int32_t ConfigSeed;
    int32_t StartTime;
    int32_t EndTime;
    uint16_t State;
    uint16_t Status;
    int32_t CurIteration;
    int32_t TotalFail;
    int32_t ConsecFail;
    String_t ErrorCodeString;
} ObjTypeDiagPortProfile;

/* ---- Switch status readings ------------------------------------------------ */
/* The output of one of the switch's command-line listings, as received, in
 * the same block: the FSPF interfaces (object type 116), the memory usage
 * (117), the switch status (118), the voltages (119) and the core files (120).
 * Owner: the switch. */
typedef struct ObjTypeSwitchFSPFInterface {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t BufferLength;  /* characters of DataBuffer, without its NUL */
    char *DataBuffer;
} ObjTypeSwitchFSPFInterface;

typedef struct ObjTypeSwitchMemoryUsage {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t BufferLength;
    char *DataBuffer;
} ObjTypeSwitchMemoryUsage;

typedef struct ObjTypeSwitchStatus {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t BufferLength;
    char *DataBuffer;
} ObjTypeSwitchStatus;

typedef struct ObjTypeSwitchVoltageLevel {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    uint32_t BufferLength;
    char *DataBuffer;
} ObjTypeSwitchVoltageLevel;

/* The value of the core-files attribute FTPCoreFiles (0x1A0782): sends the
 * switch's core files to an FTP server. The server is a dotted IPv4 text.
 * No field may hold blanks, quotes, command separators or line breaks, nor
 * begin with "-"; a login other than "anonymous"/"Anonymous" needs a
 * password. */
typedef struct SwitchCoreFilesFTP {
    char FTPServerAddress[16];
    String_t LoginName;
    String_t LoginPassword;
    String_t RemoteDir;
    String_t CoreFileDirectory;  /* empty: every core file */
} SwitchCoreFilesFTP;

/* The value of the core-files attribute DirectorySet (0x80110781) is an array
 * of String_t core-file names ended by an empty one (null: remove them all);
 * a name may not hold "," or the characters refused above. */
typedef struct ObjTypeSwitchCoreFiles {
    uint16_t objType;
    OID_t oid;
    OID_t Owner;
    SwitchCoreFilesFTP FTPCoreFiles;  /* always zero in a record */
    String_t *DirectorySet;           /* always null in a record */
    uint32_t BufferLength;
    char *DataBuffer;
} ObjTypeSwitchCoreFiles;

/* ---- SNMP configuration ------------------------------------------------------- */

/* A community of the switch's SNMP agent and its trap recipient; an entry
 * whose SNMPCommunity length is 0 ends an array. */
typedef struct SNMPCommunityInfo {
    String_t SNMPCommunity;
    char SNMPIPAddress[16];
} SNMPCommunityInfo;

/* An access entry; the low 16 bits of isAccessAllowed tell whether the
 * address may reach the agent. An empty address ends an array. */
typedef struct SNMPAccessInfo {
    char SNMPIPAddress[16];
    uint32_t isAccessAllowed;
} SNMPAccessInfo;

/* The SNMP agent settings of a switch (object type 69). CommunityInfo and
 * AccessInfo point into the same block, each array ended by an all-zero
 * entry; the access array follows the community array's end entry. */
typedef struct ObjTypeSNMPCfg {
    uint16_t objType;
    OID_t oid;
    OID_t Switch;
    uint32_t SNMPMIBCap;
    String_t SystemDescription;
    String_t SystemLocation;
    String_t SystemContact;
    uint32_t SwitchEventTrapLevel;
    uint32_t AuthTrapsEnabled;
    SNMPCommunityInfo *CommunityInfo;
    SNMPAccessInfo *AccessInfo;
} ObjTypeSNMPCfg;

/* ---- Enclosure hardware ------------------------------------------------------ */
/* VersionMark is 7 where the firmware reports the replaceable-unit fields
 * (3.x from v3.1, and from v4.1), else 0. KTFRUCfg names the unit's FRU
 * alert configuration (object type 70) from v4.1 on; empty otherwise. */

typedef struct SwitchBlower {
    int32_t FanRPM;
    int32_t FanIntakeTemp;
    int32_t PowerConsumeFactor;
    int32_t TimeAlive;
    int32_t TimeAwake;
    String_t FanSerialNumber;
    String_t FanPartNumber;
    String_t FanMfgDate;
    String_t FanUpdateDate;
    String_t VendorSerialNumber;
    String_t VendorPartNumber;
    String_t VendorRevision;
    int32_t VersionMark;
    OID_t KTFRUCfg;
} SwitchBlower;

/* SensorLocationType 0xFFFF: none. */
typedef struct SwitchTempSensor {
    int32_t SensorValue;
    uint16_t SensorLocation;
    uint16_t SensorSlotNumber;
    uint16_t SensorLocationType;
    uint16_t SensorState;
} SwitchTempSensor;

typedef struct SwitchPowerSupply {
    int32_t PSValue;
    int32_t PowerConsumeFactor;
    int32_t TimeAlive;
    int32_t TimeAwake;
    String_t PSSerialNumber;
    String_t PSPartNumber;
    String_t PSMfgDate;
    String_t PSUpdateDate;
    String_t VendorSerialNumber;
    String_t VendorPartNumber;
    String_t VendorRevision;
    int32_t VersionMark;
    OID_t KTFRUCfg;
} SwitchPowerSupply;

/* A dotted IPv4 text; an empty one ends a list. */
typedef struct SwitchIPAddress {
    char IPAddress[16];
} SwitchIPAddress;

/* The chassis of a switch (object type 38). Every list lies in the same
 * block and has one all-zero entry more than its count; the identifier
 * lists end at an empty text. The chassis texts come from the first WWN
 * card (empty without one); ChassisType 9 is reported as 13 from v3.1 on
 * below v4. FRULog, ChassisName and IPAddresses are filled from v4.1 on. */
typedef struct ObjTypeSwitchEnclosure {
    uint16_t objType;
    OID_t oid;
    OID_t *SwitchOIDSet;
    int32_t ChassisType;
    String_t ChassisSerialNumber;
    String_t ChassisPartNumber;
    String_t ChassisMfgDate;
    String_t ChassisUpdateDate;
    String_t VendorSerialNumber;
    String_t VendorPartNumber;
    String_t VendorRevision;
    int32_t NumberOfBlowers;
    SwitchBlower *Blowers;
    int32_t NumberOfTempSensors;
    SwitchTempSensor *TempSensors;
    int32_t NumberOfPowerSupplies;
    SwitchPowerSupply *PowerSupplies;
    OID_t *CPOIDSet;
    OID_t *WWNCardOIDSet;
    OID_t *BladeOIDSet;        /* an empty entry for a blade of an unknown switch */
    int32_t VersionMark;
    OID_t FRULog;
    String_t ChassisName;
    uint16_t ResetKTFRUCfgToDefault;  /* always 0 in a record */
    SwitchIPAddress *IPAddresses;     /* three slots */
} ObjTypeSwitchEnclosure;

/* A control processor of a chassis (object type 51); Index counts from 1. */
typedef struct ObjTypeCP {
    uint16_t objType;
    OID_t oid;
    int32_t Index;
    uint16_t CPSlotNumber;
    int32_t CPFruState;
    int32_t CPHAState;
    int32_t CPHAStatus;
    int32_t PowerConsumeFactor;
    int32_t TimeAlive;
    int32_t TimeAwake;
    String_t CPPartNumber;
    String_t CPSerialNumber;
    String_t CPMfgDate;
    String_t CPUpdateDate;
    String_t VendorSerialNumber;
    String_t VendorPartNumber;
    String_t VendorRevision;
    char IPAddress[16];
    char Netmask[16];
    char IPGateway[16];
    int32_t VersionMark;
    String_t CPFirmwareVersion;
    OID_t KTFRUCfg;
} ObjTypeCP;

/* A WWN card of a chassis (object type 52); Index counts from 0. */
typedef struct ObjTypeWWNCard {
    uint16_t objType;
    OID_t oid;
    int32_t Index;
    int32_t PowerConsumeFactor;
    int32_t TimeAlive;
    int32_t TimeAwake;
    String_t WWNCardPartNumber;
    String_t WWNCardSerialNumber;
    String_t WWNCardMfgDate;
    String_t WWNCardUpdateDate;
    String_t VendorSerialNumber;
    String_t VendorPartNumber;
    String_t VendorRevision;
    int32_t VersionMark;
    OID_t KTFRUCfg;
} ObjTypeWWNCard;

/* A blade of a chassis (object type 53). */
typedef struct ObjTypeBlade {
    uint16_t objType;
    OID_t oid;
    int32_t BladeType;
    uint16_t BladeSlotNumber;
    int32_t BladeState;
    int32_t PowerConsumeFactor;
    int32_t TimeAlive;
    int32_t TimeAwake;
    String_t BladePartNumber;
    String_t BladeSerialNumber;
    String_t BladeMfgDate;
    String_t BladeUpdateDate;
    String_t VendorSerialNumber;
    String_t VendorPartNumber;
    String_t VendorRevision;
    int32_t VersionMark;
    OID_t KTFRUCfg;
} ObjTypeBlade;

/* The library's version text; owned by the library, the same pointer each call. */
const char *getVersion(void);

/* A zeroed block of size bytes, released with orvFreeObject. */
void *orvLibMemAlloc(int size);

/* Releases any record, list or text the library handed out: 0, or ORV_ERR_INVALID_OBJ for a
 * block the library did not hand out (or already took back). */
int orvFreeObject(void *block);

/* ---- Fabric discovery and signatures ------------------------------------ */

/* Discovers the fabrics reachable through the proxy entries: 0 and a record (released with
 * orvFreeObject) even when nothing was found: a proxy switch that refuses the entry's login (a
 * wrong password) gives a fabric of no switches, not a failure; ORV_ERR_API_NOT_INITIALIZED when the library is
 * not initialised, ORV_ERR_INVALID_PARAMETER for a null out pointer, ORV_ERR_NO_MEMORY without
 * memory. */
int OrvAPI_DiscoverFabrics(OrvAPI_FabricDiscoveryInfo **ppInfo);

/* The fabrics reachable through the proxy entries, initialising the library when needed: 0 and
 * an array ended by an element with an empty identifier (released with orvFreeObject);
 * ORV_ERR_CONX_FAILED (no fabric reached; the array holds only the ending element),
 * ORV_ERR_NO_FABRIC (no proxy entries), ORV_ERR_API_SHUTTING_DOWN (shutting down),
 * ORV_ERR_API_INITIALIZING (another thread initialises), ORV_ERR_INVALID_PARAMETER,
 * ORV_ERR_NO_MEMORY. */
int GetFabricIdentities(FabricIdentitiesType **ppIdentities);

/* The signature of a session's fabric as it is now: 0, or ORV_SUCCESS_SESSION_OUT_OF_SYNC when
 * the session has not discovered every switch listed (the record is handed out all the same);
 * ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER, ORV_ERR_NOT_FOUND, ORV_ERR_NO_MEMORY
 * or a connection failure code. */
int OrvAPI_GetFabricSignature(OID_t *pFabricOID, OrvAPI_FabricSignature **ppSignature);

/* Compares the switch lists of two signatures into *pResult: 0 the same switches, -1 those of a
 * are a proper part of those of b, 1 the reverse, -2 neither holds all of the other's. 0, or
 * ORV_ERR_INVALID_PARAMETER for a null or malformed record. */
int OrvAPI_CompareFabricSignatures(OrvAPI_FabricSignature *a, OrvAPI_FabricSignature *b, int32_t *pResult);

/* ---- Sessions -------------------------------------------------------------- */
/* A session is one client's view of one fabric, reached through one proxy
 * switch. Session identifiers have object type 68 (the session) or 9 (its
 * fabric), the fabric's WWN and the session id. A session whose login user is
 * the read-only account ("user", the setting ORV_READONLY_USER) has access
 * permission 1, any other 3. Opening returns 500 when the fabric's
 * inter-switch links could not be built (the session is usable).
 *
 * Bounds: a switch that takes connections and never answers, or answers
 * each request after the call time-out, costs a call at most one budget:
 * tries x call time-out + (tries - 1) x retry wait, the tries being the
 * first one and its retries, 4 x 25 s + 3 x 10 s = 130 s with the default
 * connection settings. Its unanswered tries, the reconnections with their
 * logins and the waits (between retries, and for the session's connection
 * while another call holds it) all spend that one budget; requests the
 * switch answers spend nothing. So opening a session through such a switch
 * answers ORV_ERR_NO_SESSION within 130 s; a call on a session, of one
 * request or of many, returns within 130 s, and so does OrvAPI_CloseSession. An address where nothing takes the
 * connection fails the opening with ORV_ERR_CONX_FAILED at once when it
 * refuses the connection, else within one call time-out (25 s). A call that
 * reaches several switches (an opening that tries a fabric's proxies,
 * OrvAPI_CloseSessions) has one budget for each; a commit, a zone set or
 * policy activation whose reply is lost reads whether it took within one
 * more, and so does a failed zoning edit at a level whose switches keep no
 * transaction (the reading and the putting back of the switch);
 * a call made with a time-out of its own (a long zoning call, a security
 * request) may wait that long. */

/* Opens a session on a fabric of the last discovery, logging in with the user and password of
 * its proxy entries (the secure login first): 0 or ORV_SUCCESS_NO_ISL with the session
 * identifier written and the session id in the identity's fabric identifier;
 * ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER, ORV_ERR_DISC_SESSION_NOT_FOUND (not
 * discovered), ORV_ERR_CONX_FAILED (no proxy reached), ORV_ERR_INVALID_LOGIN (login refused),
 * ORV_ERR_NO_SESSION, ORV_ERR_FABRIC_WWN_CHANGED (the proxy now serves another fabric),
 * ORV_ERR_NO_MEMORY, or the code of a failed discovery of the fabric. */
int OrvAPI_EstablishSession(OrvAPI_FabricIdentity *pIdentity, OID_t *pSessionOID);
/* The same by fabric identifier (object type 9), storing user and password in
 * the discovered fabric's proxy entries first: 0 (also where the other gives
 * ORV_SUCCESS_NO_ISL) with the session id written into the fabric identifier. */
int EstablishFabricSession(OID_t *pFabricOID, const char *pcUser, const char *pcPassword);
/* Opens a session through one switch without discovery, initialising the library when needed: 0
 * or ORV_SUCCESS_NO_ISL with both identifiers written; ORV_ERR_API_SHUTTING_DOWN,
 * ORV_ERR_API_INITIALIZING, ORV_ERR_INVALID_PARAMETER, ORV_ERR_CONX_FAILED (switch not reached),
 * ORV_ERR_NO_SESSION, ORV_ERR_INVALID_LOGIN, ORV_ERR_NO_MEMORY or a translated code. */
int OrvAPI_EstablishFabricSessionEx(const char *pcHost, const char *pcUser, const char *pcPassword,
                                    OID_t *pSessionOID, OID_t *pFabricOID);
/* Closes a session by its session or fabric identifier: 0, ORV_ERR_API_NOT_INITIALIZED,
 * ORV_ERR_INVALID_PARAMETER (another type or another fabric), ORV_ERR_INVALID_SESSION (no such
 * session; ORV_ERR_INVALID_SESSION also for null here), ORV_ERR_DOWNLOAD (at once, nothing
 * closed, while a firmware download of one of its switches runs: a transfer of
 * FirmwareDownloadDirect, or a request of FirmwareDownloadSelf until its switch has answered,
 * with or without wait), ORV_ERR_NO_MEMORY. The fabric's last session stops the fabric's
 * eventing. */
int OrvAPI_CloseSession(OID_t *pSessionOID);
int CloseFabricSession(OID_t *pSessionOID);
/* Closes every session (ORV_ERR_DOWNLOAD, nothing closed, while any downloads firmware);
 * CloseFabricSessions then shuts the library down, keeping the proxy entries. */
int OrvAPI_CloseSessions(void);
int CloseFabricSessions(void);
/* The open sessions (of one fabric identifier, or all for null) as an array
 * of session identifiers ended by an empty one, released with orvFreeObject:
 * 0, ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER, ORV_ERR_NO_MEMORY. */
int OrvAPI_ListSessions(OID_t *pFabricOID, OID_t **ppList);
/* Brings a session up to date with its fabric and hands out the fabric's signature (released
 * with orvFreeObject): 0, ORV_SUCCESS_NOT_PRIMARY_FCS (secure fabric, proxy not its primary
 * configuration server), ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER,
 * ORV_ERR_INVALID_SESSION, ORV_ERR_FABRIC_CHANGE_UNSTABLE (fabric busy or unstable),
 * ORV_ERR_FABRIC_SYNC_ERROR (the fabric can no longer be followed), ORV_ERR_NO_MEMORY. */
int OrvAPI_SyncSession(OID_t *pSessionOID, OrvAPI_FabricSignature **ppSignature);

/* ---- Objects -------------------------------------------------------------------- */
/* Records come back as blocks (and lists as null-terminated arrays of record
 * pointers) released with orvFreeObject: each record, then the array. A list
 * may hold error records (object type 0xFF00) in place of objects whose
 * records could not be built; the call then answers -221. */

/* The record of one object: 0; ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER,
 * ORV_ERR_NOT_FOUND (no such session or object, or nothing in the library builds records of its
 * type yet), ORV_ERR_NO_MEMORY, ORV_ERR_ACCESS_ERROR, or the code of the failed build.
 * Domain-and-port and WWN references (0xF000, 0xFFF7-0xFFF9) are built from the identifier
 * alone; threshold-monitoring records (36 class/area, 37 threshold entry, 55 class, 70 unit
 * alerts) are read from their switch. */
int GetSingleObject(OID_t *pOID, ObjTypeGeneric **ppObject);
/* One record per identifier of a list ended by an empty one, an error record in the place of
 * each that failed: 0 or ORV_ERR_CHECK_OBJECTS; ORV_ERR_API_NOT_INITIALIZED,
 * ORV_ERR_INVALID_PARAMETER, ORV_ERR_NO_MEMORY. */
int GetObjects(OID_t *pOIDList, ObjTypeGeneric ***pppObjects);
/* The records of every open session, session after session, each session's fabric depth first: 0
 * or ORV_ERR_CHECK_OBJECTS; ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER,
 * ORV_ERR_NOT_FOUND (none), ORV_ERR_NO_MEMORY. */
int GetAllObjects(ObjTypeGeneric ***pppObjects);
/* The records of one session (by its session id): 0 or ORV_ERR_CHECK_OBJECTS;
 * ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER, ORV_ERR_INVALID_SESSION (no such
 * session), ORV_ERR_NOT_FOUND (none), ORV_ERR_NO_MEMORY. */
int OrvAPI_GetAllObjectsBySession(OID_t *pSessionOID, ObjTypeGeneric ***pppObjects);
/* The records of one object type, of every session or of the session whose fabric identifier is
 * pParent (the fabric's identifier, object type 9, as OrvAPI_EstablishFabricSessionEx writes
 * it; not the session's): 0 or ORV_ERR_CHECK_OBJECTS; ORV_ERR_BAD_OBJ_TYPE (a type not listed),
 * ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER (no session holds pParent),
 * ORV_ERR_NO_FABRIC (pParent is not a session's fabric identifier), ORV_ERR_NOT_FOUND (none),
 * ORV_ERR_NO_MEMORY. Types 1, 2, 4, 5, 7, 9, 10, 11, 20, 22, 23, 24, 25, 26, 38, 51, 52, 53, 68,
 * 81-84, 96, 97, 129, 65524-65526, 65531, 65535 (any). */
int GetObjectsByType(OID_t *pParent, unsigned short usType, ObjTypeGeneric ***pppObjects);

/* Makes an object under the fabric pFabricOID names (the session's fabric identifier; session id
 * 0: the session holding it) from the record pObject points to, head first, and writes the new
 * object's identifier to pNewOID. The record's type chooses the maker: zones (10), zone sets
 * (11), aliases (20) and zone members (22) in the defined zone database, and the identifiers of
 * member references (0xF000 domain and port, 0xFFF7 and 0xFFF9 WWN), by the zoning engine (all
 * but members and references inside an open zoning transaction); platforms (15, an
 * ObjTypePlatform) registered with the fabric; defined security policies (49, an
 * ObjTypeSecurityPolicy) inside the session's security transaction; performance-monitor matrices
 * (129, an ObjTypeKVRMatrix) beside a matrix the fabric already has. The record stays the
 * caller's. On success both identifiers carry the session's id; after a failure both keep the
 * ids they came with (ORV_ERR_NO_MEMORY: pFabricOID may carry the session's). 0;
 * ORV_ERR_INVALID_PARAMETER (a null argument, a type not listed, a matrix without a matrix to
 * make it through), ORV_ERR_NOT_FOUND (no session holds the fabric, the library not started
 * included), ORV_ERR_NO_FABRIC (the session holds no such object), ORV_ERR_INVALID_FABRIC (the
 * object is not the session's fabric object), ORV_ERR_NO_MEMORY, or the maker's code
 * (ORV_ERR_NO_TRANSACTION, ORV_ERR_PLATFORM_NO_PLATFORM_NAME, -2301 to -2305 ...). */
int CreateFabricObject(OID_t *pFabricOID, ObjTypeGeneric *pObject, OID_t *pNewOID);
/* Deletes the objects of a list ended by an entry whose text is empty, in order; each entry
 * names its own session. Zones, zone sets and aliases (inside an open zoning transaction) and
 * zone members go through the zoning engine; a platform is deregistered (its object stays); a
 * physical switch group is deleted on the switch and taken out of the session and of its
 * switches' group sets; a defined security policy is deleted inside the session's security
 * transaction; a performance-monitor matrix leaves the session. A zoning capabilities object
 * is passed over: the other entries are handled and the result is ORV_ERR_BAD_OBJ_TYPE. Any
 * other failure ends the call, the deletions before it staying: ORV_ERR_API_NOT_INITIALIZED,
 * ORV_ERR_NOT_FOUND (no session), ORV_ERR_BAD_OBJECT (no such object, or one of another type),
 * ORV_ERR_CONX_FAILED, ORV_ERR_NO_TRANSACTION, ORV_ERR_INVALID_SGROUPNAME (a group without its
 * name), ORV_ERR_INVALID_SGROUP (the switch refused the group's deletion), ORV_ERR_NO_MEMORY, or
 * the code of the deletion. A null list: 0. */
int DeleteObjects(OID_t *pOIDList);
/* The same for one object (the first 47 characters of its text). A null identifier:
 * ORV_ERR_BAD_OBJECT. */
int DeleteSingleObject(OID_t *pOID);

/* ---- Attribute writes --------------------------------------------------------- */

/* The value of the switch attribute DNSInfo (0x190278): the DNS domain name
 * (its length counts the characters sent, at most 36) and the name-server
 * addresses, an array of 16-character fields ended by an empty one (at most
 * 10 addresses; null: none). A domain without addresses, addresses without a
 * domain, and a domain or address holding ";" or a control character are
 * refused (-3). Both empty clears the switch's DNS settings. */
typedef struct DNSInfo_t {
    String_t DomainName;
    char (*NameServerAddrSet)[16];
} DNSInfo_t;

/* Writes one attribute on every object of a list ended by an entry whose text is empty; the
 * entries may belong to different sessions. The value is the number itself for the value types
 * 0x4, 0x5 and 0x6 of the tag (bits 16 to 30), the address of a 16-bit number for actions (0xa),
 * the address of a text for texts, addresses, names and passwords, else the address of the tag's
 * record. The library keeps no pointer to the value. The result is the first failure of any
 * entry (entries after it are still written unless the failure stops the call), else 0:
 * ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER (null list, empty list, a tag no object
 * takes, a bad value), ORV_ERR_BAD_OBJECT (a tag of another kind of object than the entry names,
 * such as a switch name on a port; ORV_ERR_BAD_OBJ_TYPE for the port speed, port states,
 * statistics and error resets and module states), ORV_ERR_INVALID_ATTR (a tag the object or the
 * fabric's level refuses),
 * ORV_ERR_INVALID_IP (not a dotted IPv4 address or "none"), ORV_ERR_NOT_FOUND (no session or
 * object), ORV_ERR_CONX_FAILED (no connection), ORV_ERR_TRANSACTION_IN_PROGRESS (a transaction
 * of that kind is open on the fabric), ORV_ERR_INVALID_SESSION (the session was closed
 * meanwhile), ORV_ERR_NO_MEMORY, or the code of the operation behind the tag. */
int AddAttributes(OID_t *pOIDList, unsigned long ulTag, void *pValue);
/* The same for one object. */
int AddObjectAttributes(OID_t *pOID, unsigned long ulTag, void *pValue);

/* Adds members to (AddSetMember) or removes them from (RemoveSetMember) a set-valued attribute
 * of the object pTargetOID names; the value's form follows the tag: an OID set (identifiers
 * ended by one whose text is empty) for the members of zones (0x800b0a06), aliases (0x800b0a08)
 * and zone sets (0x800b0b02), inside an open zoning transaction; of defined security policies
 * (0x800b0e9b), inside the session's security transaction, from fabric level 22600 on; and the
 * N-port initiators (0x800b0ee3) and targets (0x800b0ee4) of a performance-monitor matrix; an OID
 * set of one node (0x800b0e02) or a String_t set of one address (0x80110e03) of a platform; the
 * text of a dotted IPv4 address or "none" for a switch's syslog daemons (0x800f027a). The zoning
 * and policy tags on an object of another kind change nothing (0). 0;
 * ORV_ERR_API_NOT_INITIALIZED, ORV_ERR_INVALID_PARAMETER (null target or value, no fabric
 * object or level), ORV_ERR_NOT_FOUND (no session), ORV_ERR_BAD_OBJECT (no such object),
 * ORV_ERR_INVALID_ATTR (a tag the object or the fabric's level refuses), ORV_ERR_BAD_OBJ_TYPE,
 * ORV_ERR_CONX_FAILED, ORV_ERR_NO_MEMORY, or the code of the owner of the set
 * (ORV_ERR_NO_TRANSACTION, ORV_ERR_CROSS_SESSION, ORV_ERR_UPDATE_SINGLE_MEMBER_ONLY ...). */
int AddSetMember(OID_t *pTargetOID, unsigned long ulTag, void *pValue);
int RemoveSetMember(OID_t *pTargetOID, unsigned long ulTag, void *pValue);
/* 1 when a zone set, zone or alias named pcName exists in the defined zone database whose full
 * zone database object pFullZoneDBOID names (read from the open zoning transaction's view, else
 * from the switch), its identifier then written to pFoundOID; 0 when none does and on every
 * failure (a null argument, no session); ORV_ERR_API_NOT_INITIALIZED before the library starts. */
int ZoningObjectNameExists(OID_t *pFullZoneDBOID, char *pcName, OID_t *pFoundOID);

/* ---- Host bus adapters ------------------------------------------------------ */

/* Loads a firmware image into the adapter (object type 7) through its fabric's proxy switch and
 * waits until the adapter reports the image's version. Flag 1: read the image from the file
 * pcFileName (pImage and iSize are ignored); otherwise pImage holds iSize bytes. Flag 4: the
 * switch's load option. The file name's last component is sent as the image's description. 0; -1
 * (no version in the image), ORV_ERR_NO_MEMORY, ORV_ERR_INVALID_PARAMETER, ORV_ERR_CONX_FAILED,
 * ORV_ERR_INVALID_OBJ, ORV_ERR_NOT_FOUND (no session holds the adapter),
 * ORV_ERR_INSUFFICIENT_PRIVILEGE, ORV_ERR_INVALID_FIRMWARE (not an adapter image),
 * ORV_ERR_GENERIC_ERROR (the transfer or the load failed, or the new version did not show),
 * -60600 (the file could not be read). */
int HBAFirmwareDownload(OID_t *pHBAOID, void *pImage, int iSize, char *pcFileName, unsigned int uiFlags);

/* ---- Performance monitors ------------------------------------------------------ */

/* Calls the library's Windows form has always offered, kept so that its callers build here too:
 * both ignore their argument, change nothing and answer 0, at any time. The performance-monitor
 * objects of a fabric (capabilities 128, matrices 129 and their children) come and go with the
 * session, and a matrix's operations (VSTLATTR_KVR_MATRIX_FABRICOPCODE) delete and reset the
 * monitors on the switches. */
int DeleteFabricKVRObjects(OID_t *pFabricOID);
int ResetFabricKVRObjects(OID_t *pFabricOID);

/* ---- Configuration transfer ----------------------------------------------------- */

/* The switch's configuration text (NUL bytes as blanks) into *ppcConfig,
 * released with orvFreeObject. 0; -98, -3 (a null or empty identifier or
 * a null out pointer, before any session is looked for; a text larger than
 * 512 KiB), -21 (no session holds the switch), -6 (not a switch), -2, or the
 * transfer's failure. */
int ConfigurationUpload(OID_t *pSwitchOID, char **ppcConfig);
/* Downloads the lines of pcConfig ("key:value" lines, "[section]" headers)
 * that differ from the switch's current configuration; the text stays the
 * caller's. 0 (sent while the switch stays online, or nothing to send), 100
 * (sent; the switch reboots), 101 (a key needs a reboot that bAllowReboot
 * did not allow: nothing sent), -50 (a key that may never be downloaded:
 * nothing sent); -98, -3 (a null or empty identifier or a null text, before
 * any session is looked for), -21, -6, -2, or a transfer's failure. */
int ConfigurationDownload(OID_t *pSwitchOID, bool bAllowReboot, char *pcConfig);
/* The switch's key fragments, one per line: list type 1 those it accepts
 * while it stays online, 2 those it never accepts followed by the library's
 * own never-downloadable keys. Released with orvFreeObject. 0; -98, -3 (a
 * null or empty identifier, a null out pointer or another list type, before
 * any session is looked for), -21, -6, -36 (the switch has no such list),
 * -2, or the transfer's failure. */
int ConfigurationPrefix(OID_t *pSwitchOID, unsigned short usListType, char **ppcList);

/* ---- Firmware download ---------------------------------------------------------- */

/* Loads the image file pcFirmwarePath of this host onto each switch of a list
 * of switch identifiers ended by an entry with an empty text.
 * bWait true: switch after switch in the caller's thread, each image verified
 * by the switch; *ppcCompletionStatus (released with orvFreeObject) gets one
 * entry per switch handled, "<identifier>:<session id>:<code>;" (code 0, -4
 * when its session has no connection, -43 when the download failed; unknown
 * identifiers "<identifier>:-3;", other objects "<identifier>:-6;"). A switch
 * that rejects the image stops the list. Result: the last entry's code when
 * it is 0, -3, -4 or -6, else -43. A failure also posts an event (code 10)
 * "Download Failed. Internal Error Code: N".
 * bWait false: answers 0 and an empty text at once (-43 when the worker
 * cannot start); one worker of the library loads the switches in turn, each
 * switch's session held and marked as downloading for its transfer (with
 * bWait true as well: OrvAPI_CloseSessions, and closing that session, answer
 * -43). Its progress arrives as events of code 8 "completion status:
 * N", the switch as the affected object, at every progress poll (5 s) that
 * finds the transfer moved on, ending with 100 after a successful transfer; a
 * failure as code 10 "Download Failed: N". The library's shutdown waits for
 * the worker.
 * -98, -3 (a null argument, a list whose first entry is empty), -2. */
int FirmwareDownloadDirect(OID_t *pSwitchList, char *pcFirmwarePath, bool bWait, char **ppcCompletionStatus);
/* Asks each switch of the list to fetch the image pcFirmwarePath itself from
 * the host pcHostName with that login and password (never traced).
 * bWait true: one request after the other; entries "<identifier>:<session
 * id>:<code>;" (0, -3 unknown, -4 no connection, -43 refused, which also
 * posts "Download Failed: -43"); an object that is not a switch gets -6 and
 * stops the list. bWait false: one worker per switch, an empty text, failures
 * as events. Each request holds its switch's session (and its connection)
 * and marks it as downloading until the switch has answered, on a worker too:
 * closing that session answers -43 meanwhile. Result: the last entry's code
 * (false: 0, or -43 when a worker cannot start). -98, -3 (a null argument, an
 * empty path, a list whose first entry is empty), -2. */
int FirmwareDownloadSelf(OID_t *pSwitchList, char *pcFirmwarePath, bool bWait, char *pcHostName, char *pcHostLogin,
                         char *pcHostPassword, char **ppcCompletionStatus);

/* ---- Events ------------------------------------------------------------------ */
/* A fabric's switch events (and the proxy's heart failure) reach these calls only once the
 * caller switches its event notification on, an attribute write on the fabric's identifier
 * (AddObjectAttributes with VSTLATTR_FABRIC_ENABLE_EVENT); without it a C program receives no
 * switch events. The events the library makes itself arrive without it: firmware download
 * progress and failures (ORV_EVENT_DOWNLOAD_PROGRESS, ORV_EVENT_DOWNLOAD_FAILED), port tests
 * (ORV_EVENT_PORT_TEST_...) and a transaction lost with its connection
 * (ORV_EVENT_TRANSACTION_ABORTED). */

typedef int32_t EventCode_t;
typedef int32_t EventSubtype_t;

/* EventMessage_t code. From switches: the fabric changed (also a port test in no
 * known state); N-ports logged in (each an affected object); a connected area or
 * device went offline, came online, or another RSCN (fabric, domain, state
 * unknown); a threshold (thresholdEvent set); the firmware download a switch
 * ran started, completed or failed; a switch's state change (the switch's text);
 * a platform changed; zoning (merge, save, enable, disable, commit, transaction
 * state); an adapter registered, left or changed; high availability (the
 * control processors); FICON. From the library: the proxy switch's heart
 * failed or recovered; a firmware download's progress ("completion status: N")
 * and failure ("Download Failed: N"); a port test running or idle; a
 * transaction lost with its connection. */
#define ORV_EVENT_FABRIC_CHANGED 0
#define ORV_EVENT_PORTS_ONLINE 2
#define ORV_EVENT_OFFLINE 3
#define ORV_EVENT_ONLINE 4
#define ORV_EVENT_RSCN 5
#define ORV_EVENT_THRESHOLD 6
#define ORV_EVENT_HEART 7
#define ORV_EVENT_DOWNLOAD_PROGRESS 8
#define ORV_EVENT_DOWNLOAD_DONE 9
#define ORV_EVENT_DOWNLOAD_FAILED 10
#define ORV_EVENT_STATE_CHANGE 11
#define ORV_EVENT_PLATFORM_CHANGED 12
#define ORV_EVENT_PORT_TEST_RUNNING 13
#define ORV_EVENT_PORT_TEST_IDLE 14
#define ORV_EVENT_ZONE 15
#define ORV_EVENT_HBA 16
#define ORV_EVENT_HA 17
#define ORV_EVENT_FICON 18
#define ORV_EVENT_TRANSACTION_ABORTED 19
#define ORV_EVENT_DOWNLOAD_STARTED 20
typedef int32_t KTClass_t;
typedef int32_t KTArea_t;

/* The threshold-monitoring part of a threshold event (object type 41). */
typedef struct ObjTypeThresholdEvent {
    uint16_t objType;
    OID_t oid;
    OID_t switchOID;
    KTClass_t ktClass;          /* KT_CLASS_... */
    KTArea_t ktArea;            /* KT_AREA_... */
    int32_t ktIndex;
    int32_t ktEventType;
    int32_t ktEventValue;
    String_t ktEventTime;
    int32_t ktEventState;
} ObjTypeThresholdEvent;

/* One switch or library event. affectedObjects points to identifiers in the
 * same block, ended by an entry with an empty text; thresholdEvent is set for
 * code 6 only (also in the same block). subtype is -1 when the event has none.
 * date is month/day/year, time hour:minute:second. */
typedef struct EventMessage_t {
    OID_t fabricOID;
    uint32_t eventId;
    String_t date;
    String_t time;
    EventCode_t code;           /* ORV_EVENT_... */
    String_t details;
    OID_t *affectedObjects;
    ObjTypeThresholdEvent *thresholdEvent;
    EventSubtype_t subtype;
} EventMessage_t;

/* Takes the queued events whose ids lie in [first, last], oldest first, at most max (a negative
 * max: at most one): *ppEvents is an array ended by a null pointer; the caller frees each record
 * and the array with orvFreeObject. Queued events below first are dropped. 0;
 * ORV_ERR_INVALID_PARAMETER for a null ppEvents, ORV_ERR_NO_EVENTSERVER before eventing has
 * started, ORV_ERR_API_NOT_INITIALIZED before initialisation, ORV_ERR_NO_MEMORY. */
int GetEvents(unsigned int first, unsigned int last, int max, EventMessage_t ***ppEvents);

/* Sends every event from now on as XML text over a TCP connection the library opens to host:port
 * (one client per host text and port: a new registration replaces the old one and closes its
 * connection). 0; ORV_ERR_CONX_FAILED when the connection cannot be made (nothing changes then),
 * ORV_ERR_INVALID_PARAMETER for a null host or a port outside 1 to 65535 (nothing is connected),
 * ORV_ERR_API_NOT_INITIALIZED. */
int RegisterForEvents(const char *pcHost, int iPort);

/* Calls the function with every event from now on, on the library's delivery thread; the record
 * stays the library's (do not free or keep it). A function registered twice is called once per
 * event. 0; ORV_ERR_INVALID_PARAMETER for null, ORV_ERR_API_NOT_INITIALIZED. */
int RegisterForEventsCallback(void (*pCallback)(EventMessage_t *));

/* Removes every callback and socket client. 0; ORV_ERR_API_NOT_INITIALIZED. */
int UnRegisterForEvents(void);

/* A raw switch event as the library's event receiver decodes it: the common
 * head, then one area per family of event types (eventType 0 to 31 threshold
 * monitoring, 32 to 63 state change, 64 to 95 RSCN, 96 to 127 extended RSCN,
 * 128 to 159 library events with 129 the heartbeat, 161 fabric change, 162
 * zone, 194 HA, 195 HBA, 196 FICON registration, 197 FICON RLIR, 199
 * diagnostics); an event fills the head and its own family's area. WWNs are 8
 * bytes; reporterWwn names the reporting fabric and switch. For the extended
 * RSCN family wwnList points to wwnCount WWNs. */
typedef struct API_eventInfoType {
    int32_t eventType;
    uint32_t eventTime; /* seconds since 1970 */
    unsigned char reporterWwn[8];
    /* threshold monitoring */
    uint32_t ktClass;
    uint32_t ktArea;
    uint32_t ktIndex;
    uint32_t ktWord4;
    uint32_t ktWord5;
    unsigned char ktSwitchWwn[8];
    uint32_t ktState;
    int32_t ktValue;
    int32_t ktValue2;
    int32_t ktValue3;
    /* RSCN */
    unsigned char rscnSwitchWwn[8];
    uint32_t rscnPort;
    uint32_t rscnWord2;
    /* extended RSCN */
    uint32_t wwnCount;
    unsigned char (*wwnList)[8];
    /* library events */
    unsigned char apiSwitchWwn[8];
    int32_t apiStatus;
    /* state change: the switch's own text */
    unsigned char scSwitchWwn[8];
    char scText[1024];
    /* HA */
    int32_t haKind;
    unsigned char haSwitchWwn[8];
    uint32_t haZero;
    int32_t haCpId;
    /* zone */
    int32_t zoneKind;
    unsigned char zoneSwitchWwn[8];
    int32_t zoneSubkind;
    unsigned char reserved[256];
    /* HBA */
    uint32_t fdmiKind;
    unsigned char fdmiSwitchWwn[8];
    unsigned char fdmiHbaWwn[8];
    unsigned char fdmiPortWwn[8];
    unsigned char fdmiReserved[8];
    /* FICON registration */
    uint32_t elsKind;
    unsigned char elsSwitchWwn[8];
    unsigned char elsPortWwn[8];
    unsigned char elsNportWwn[8];
    unsigned char elsReserved[4];
    /* FICON RLIR */
    uint32_t rlirKind;
    unsigned char rlirSwitchWwn[8];
    unsigned char rlirPortWwn[8];
    unsigned char rlirNportWwn[8];
    unsigned char rlirAttachedPortWwn[8];
    unsigned char rlirReserved[4];
    /* diagnostics */
    char diagPayload[1024];
} API_eventInfoType;

/* Hands a raw event to the library as if the reporting switch had sent it
 * (for tests of a caller's event handling): it reaches the library's own
 * listeners and, when the fabric's notification is on and eventing runs,
 * becomes an event record for the registered clients and the queue. The
 * record stays the caller's and is not changed (an extended RSCN's list is
 * copied; one of more than 65536 WWNs makes no record). Does nothing for
 * null, before the library is initialised and once its shutdown has begun. */
void debugTriggerEvent(API_eventInfoType *pEvent);

/* ---- Threshold monitoring ------------------------------------------------- */

/* Classes 0 (fabric) to 8 (availability) and areas 0 to 48 of the switches'
 * threshold monitoring; -1 is no class or area. A threshold-monitoring
 * identifier names a switch and a position: "%04x" type, the switch's 16 WWN
 * digits, then "%04x" class (type 55, monitoring class), or "%04x" class,
 * area and index (36 class/area with index 0, 37 threshold entry, 70 FRU
 * alert configuration with the unit's kind and number). Writable fields say
 * "leave unchanged" with a marker: -1 for classes, areas, time bases, levels,
 * alarm values, status and behaviour type; ORV_KT_NO_NUMBER for boundaries,
 * buffer size, index and behaviour interval; the text "NoNoNoNo" for the
 * custom unit; 0 for the apply and cancel requests. */
#define ORV_KT_NO_NUMBER ((int32_t)0x85759F98)
#define ORV_KT_NO_TEXT "NoNoNoNo"

/* The classes, and the areas each class has (a class takes only its own
 * areas; the same area number in two classes names two class/area pairs):
 *   KT_CLASS_FABRIC     KT_AREA_EPORT_DOWN to KT_AREA_GBIC_CHANGE (15 to 22)
 *   KT_CLASS_ENV        KT_AREA_TEMP, KT_AREA_FAN, KT_AREA_POWER (0 to 2)
 *   KT_CLASS_PORT, KT_CLASS_E_PORT, KT_CLASS_F_PORT_OP, KT_CLASS_F_PORT_CU
 *                       KT_AREA_LINK to KT_AREA_STATE (6 to 14)
 *   KT_CLASS_GBIC       KT_AREA_TEMP, KT_AREA_RX_POWER, KT_AREA_TX_POWER,
 *                       KT_AREA_CURRENT, KT_AREA_VOLTAGE (0, 3, 4, 5, 23)
 *   KT_CLASS_SECURITY   KT_AREA_SEC_TELNET_VIOLATION to KT_AREA_SEC_ILLEGAL_CMD (24 to 44)
 *   KT_CLASS_SAM        KT_AREA_SAM_TOTAL_DOWNTIME to KT_AREA_SAM_FREQ_OF_OCCUR (45 to 48)
 * The XML interface reads and writes the same names. */
#define KT_CLASS_DEFAULT (-1)
#define KT_CLASS_FABRIC 0
#define KT_CLASS_ENV 1
#define KT_CLASS_PORT 2
#define KT_CLASS_E_PORT 3
#define KT_CLASS_F_PORT_OP 4
#define KT_CLASS_F_PORT_CU 5
#define KT_CLASS_GBIC 6
#define KT_CLASS_SECURITY 7
#define KT_CLASS_SAM 8
#define KT_CLASS_MIN KT_CLASS_FABRIC
#define KT_CLASS_MAX KT_CLASS_SAM

#define KT_AREA_DEFAULT (-1)
#define KT_AREA_TEMP 0
#define KT_AREA_FAN 1
#define KT_AREA_POWER 2
#define KT_AREA_RX_POWER 3
#define KT_AREA_TX_POWER 4
#define KT_AREA_CURRENT 5
#define KT_AREA_LINK 6
#define KT_AREA_SYNC 7
#define KT_AREA_SIGNAL 8
#define KT_AREA_PROTOCOL_ERR 9
#define KT_AREA_WORDS 10
#define KT_AREA_CRC 11
#define KT_AREA_RX_PERF 12
#define KT_AREA_TX_PERF 13
#define KT_AREA_STATE 14
#define KT_AREA_EPORT_DOWN 15
#define KT_AREA_RECONFIG 16
#define KT_AREA_DOMAIN_ID 17
#define KT_AREA_SEGMENTATION 18
#define KT_AREA_ZONING_CHANGE 19
#define KT_AREA_FABRIC_QLOOP 20
#define KT_AREA_FABRIC_LOGIN 21
#define KT_AREA_GBIC_CHANGE 22
#define KT_AREA_VOLTAGE 23
#define KT_AREA_SEC_TELNET_VIOLATION 24
#define KT_AREA_SEC_HTTP_VIOLATION 25
#define KT_AREA_SEC_API_VIOLATION 26
#define KT_AREA_SEC_RSNMP_VIOLATION 27
#define KT_AREA_SEC_WSNMP_VIOLATION 28
#define KT_AREA_SEC_SES_VIOLATION 29
#define KT_AREA_SEC_MS_VIOLATION 30
#define KT_AREA_SEC_SERIAL_VIOLATION 31
#define KT_AREA_SEC_FP_VIOLATION 32
#define KT_AREA_SEC_SCC_VIOLATION 33
#define KT_AREA_SEC_DCC_VIOLATION 34
#define KT_AREA_SEC_LOGIN_VIOLATION 35
#define KT_AREA_SEC_INVALID_TS 36
#define KT_AREA_SEC_INVALID_SIGN 37
#define KT_AREA_SEC_INVALID_CERT 38
#define KT_AREA_SEC_SLAP_FAIL 39
#define KT_AREA_SEC_SLAP_BAD_PKT 40
#define KT_AREA_SEC_TS_OUT_SYNC 41
#define KT_AREA_SEC_NO_FCS 42
#define KT_AREA_SEC_INCOMP_DB 43
#define KT_AREA_SEC_ILLEGAL_CMD 44
#define KT_AREA_SAM_TOTAL_DOWNTIME 45
#define KT_AREA_SAM_TOTAL_UPTIME 46
#define KT_AREA_SAM_DURATION_OF_OCCUR 47
#define KT_AREA_SAM_FREQ_OF_OCCUR 48
#define KT_AREA_MIN KT_AREA_TEMP
#define KT_AREA_MAX KT_AREA_SAM_FREQ_OF_OCCUR

typedef struct KTClassArea_t {
    KTClass_t ktClass;          /* KT_CLASS_... */
    KTArea_t ktArea;            /* KT_AREA_... */
} KTClassArea_t;

/* Object type 55: a monitoring class and its e-mail alerts. */
typedef struct ObjTypeKTClass {
    uint16_t objType;
    OID_t oid;
    OID_t Switch;
    KTClass_t KTClass;          /* KT_CLASS_... */
    String_t EmailAddress;
    int32_t EmailStatus;
} ObjTypeKTClass;

/* Object type 36: the configuration of one class and area. */
typedef struct ObjTypeKTClassArea {
    uint16_t objType;
    OID_t oid;
    OID_t Switch;
    KTClass_t KTClass;          /* KT_CLASS_... */
    KTArea_t KTArea;            /* KT_AREA_... */
    String_t DefaultUnitString;
    int32_t DefaultTimeBase;
    int32_t DefaultLowBoundary;
    int32_t DefaultHighBoundary;
    int32_t DefaultBufferSize;
    String_t CustomUnitString;
    int32_t CustomTimeBase;
    int32_t CustomLowBoundary;
    int32_t CustomHighBoundary;
    int32_t CustomBufferSize;
    int32_t BoundaryLevelSelect;
    int32_t ApplyBoundaryChanges;
    int32_t CancelBoundaryChanges;
    int32_t DefaultChangedAlarm;
    int32_t DefaultExceededAlarm;
    int32_t DefaultBelowAlarm;
    int32_t DefaultAboveAlarm;
    int32_t DefaultInBetweenAlarm;
    int32_t CustomChangedAlarm;
    int32_t CustomExceededAlarm;
    int32_t CustomBelowAlarm;
    int32_t CustomAboveAlarm;
    int32_t CustomInBetweenAlarm;
    int32_t AlarmLevelSelect;
    int32_t ApplyAlarmChanges;
    int32_t CancelAlarmChanges;
} ObjTypeKTClassArea;

/* Object type 37: one threshold entry of a class and area. */
typedef struct ObjTypeKTThresholdEntry {
    uint16_t objType;
    OID_t oid;
    OID_t Switch;
    KTClass_t KTClass;          /* KT_CLASS_... */
    KTArea_t KTArea;            /* KT_AREA_... */
    int32_t KTIndex;
    int32_t ThreshStatus;
    String_t ThreshName;
    String_t ThreshLabel;
    int32_t ThreshCurrentValue;
    int32_t ThreshLastEventType;
    int32_t ThreshLastEventValue;
    String_t ThreshLastEventTime;
    int32_t ThreshLastEventState;
    int32_t ThreshBehaviorType;
    int32_t ThreshBehaviorInterval;
} ObjTypeKTThresholdEntry;

/* Object type 70: the alert configuration of one replaceable unit. */
typedef struct ObjTypeKtFruCfg {
    uint16_t objType;
    OID_t oid;
    OID_t Switch;
    int32_t OwnerType;
    int32_t OwnerIndex;
    int32_t AlarmState;
    int32_t AlarmLevel;
    int32_t CfgStatus;
} ObjTypeKtFruCfg;

/* Identifiers of threshold-monitoring objects of a switch (its identifier
 * as source, its session id carried over). Encoding: 0; -3 (null, empty or
 * not a switch identifier), -102 (class outside 0 to 8, area outside 0 to
 * 48), -98. Decoding: 0 and the switch identifier rebuilt with type 2;
 * -3 for null or unreadable texts and for an identifier of another kind
 * than the decoder's (0037 class, 0024 class/area, 0025 threshold entry),
 * -98. No session or switch is asked. */
int EncodeKTClassOID(OID_t *pSwitchOID, KTClass_t ktClass, OID_t *pOut);
int DecodeKTClassOID(OID_t *pClassOID, OID_t *pSwitchOut, KTClass_t *pClassOut);
int EncodeKTClassAreaOID(OID_t *pSwitchOID, KTClass_t ktClass, KTArea_t ktArea, OID_t *pOut);
int DecodeKTClassAreaOID(OID_t *pClassAreaOID, OID_t *pSwitchOut, KTClass_t *pClassOut, KTArea_t *pAreaOut);
int EncodeKTThresholdEntryOID(OID_t *pSwitchOID, KTClass_t ktClass, KTArea_t ktArea, int index, OID_t *pOut);
int DecodeKTThresholdEntryOID(OID_t *pEntryOID, OID_t *pSwitchOut, KTClass_t *pClassOut, KTArea_t *pAreaOut,
                              int *pIndexOut);

/* A record of a class/area (36) or threshold entry (37) identifier holding
 * the identifier's class, area (and index) and "leave unchanged" everywhere
 * else: set the fields to change and hand it to ModifyObject; released with
 * orvFreeObject. 0; -3, -17 (another type), -98. No switch is asked. */
int GetObjectTemplate(OID_t *pOID, ObjTypeGeneric **ppTemplate);

/* Writes the set fields of a class/area or threshold-entry record to its
 * switch (boundaries written together come back as ORV_KT_NO_NUMBER).
 * 0; -3, -6 (not a switch), -17, -21, -98, -102 (class and area without a
 * code), -104 (level other than 1 and 2), -109 (high below low), the
 * switch's refusals. */
int ModifyObject(ObjTypeGeneric *pObject);

/* Writes the set fields of a threshold entry (ThreshStatus, ThreshBehaviorType and
 * ThreshBehaviorInterval; the others are not written) to the switch pSwitchOID names, at the
 * entry's own KTClass, KTArea and KTIndex, as ModifyObject writes a threshold-entry record: the
 * session is the one that holds the switch identifier (its session id), not the record's. A
 * template of GetObjectTemplate is a good start. 0; -3 (null record, class, area or index
 * unset), -6 (not a switch), -21 (no session holds the identifier, null included), -98, -102
 * (class and area without a code), -2, the switch's refusals. */
int KtSetThreshold(OID_t *pSwitchOID, ObjTypeKTThresholdEntry *pEntry);

/* ---- Static routes ---------------------------------------------------------- */

/* The ports of a switch through which another switch can be reached, as
 * port WWNs (20:<port>:<the switch WWN's last six bytes>); entries is
 * released with orvFreeObject, the record stays the caller's. */
typedef struct RouteTableEntries_t {
    int32_t count;
    unsigned char (*entries)[8];
} RouteTableEntries_t;

/* Both switches of one session. 0; -3, -12, -21, -36 (a fabric of 2.2
 * firmware), -98, -225 (two sessions), the switch's refusal. */
int GetLegalRouteTableEntries(OID_t *pSourceSwitch, OID_t *pDestSwitch, RouteTableEntries_t *pEntries);
/* Sets (or removes) the static route of frames entering the source switch
 * at inPort bound for the destination switch. Ports above 255 give -3.
 * 0; -3, -12, -18 (the switch refused), -21, -36, -98, -225. */
int SetRouteTableEntry(OID_t *pSourceSwitch, uint16_t inPort, OID_t *pDestSwitch, uint16_t outPort);
int DeleteRouteTableEntry(OID_t *pSourceSwitch, uint16_t inPort, OID_t *pDestSwitch);
/* A route object (type 17) between two N-ports of one session; its record
 * (GetSingleObject) lists the switch ports along the route. 0; -3, -12, -21,
 * -36, -98, -225. */
int PortPairToRouteOID(OID_t *pSourceNPort, OID_t *pDestNPort, OID_t *pRouteOut);

/* ---- Certificates ------------------------------------------------------------- */

/* 0 when the switch can be addressed (nothing is sent). -13 (not a switch of
 * a session), -222, -98. */
int CreateCertificateSigningRequest(OID_t *pSwitchOID);
/* The switch's certificate signing request as a NUL-terminated text released
 * with orvFreeObject. 0; -2, -3, -13, -222, -98, the switch-call codes. */
int GetCertificateSigningRequest(OID_t *pSwitchOID, char **ppRequest);
/* Hands a certificate text to the switch. 0; -3, -13, -222, -98, the
 * switch-call codes. */
int InstallCertificate(OID_t *pSwitchOID, char *pcCertificate);

/* ---- XML command interface ----------------------------------------------- */

/* Prepares the XML parser for the process (requests before it prepare it as
 * well). False, with a message on standard error, when the parser cannot be
 * prepared. It never starts the library: the commands InitializeOrvane and
 * OrvAPI_InitializeOrvaneAPI do. */
bool initializeCommand(void);

/* Runs one XML request (a TEQRequest document, null taken as empty) and sets
 * *ppcResponse to the whole TEQResponse document, a block released with
 * orvFreeObject ("" after the command Exit). True when the request reached a
 * command, whatever the command answered; false for a request without an XML
 * declaration or with a document error (the answer then carries fault ORV_ERR_XML_SYNTAX),
 * and for a null ppcResponse. *ppcResponse is null only when no memory could
 * be had. */
bool processCommand(char *pcRequest, char **ppcResponse);

#if defined(__GNUC__) && __GNUC__ >= 4
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}

/* ---- XML command interface for C++ callers ----------------------------------- */
/* Exported under their C++ names; a C program has processCommand(char *, char **) above. */

#include <string>

#if defined(__GNUC__) && __GNUC__ >= 4
#pragma GCC visibility push(default)
#endif

/* Runs one XML request and appends the whole TEQResponse document to response (which it does
 * not clear first; "" after the command Exit). True when the request reached a command, whatever
 * the command answered; false for a request without an XML declaration, with a document error or
 * holding a NUL character anywhere (the answer then carries fault ORV_ERR_XML_SYNTAX; no part of
 * the request is run) and when no answer could be built (it then
 * holds a fault answer with ORV_ERR_NO_MEMORY where one could be written). Never throws. */
bool processCommand(std::string &request, std::string &response);
/* The same, the answer in a block released with orvFreeObject as processCommand(char *, char **)
 * hands it out; false for a null ppcResponse, and *ppcResponse is null only when no memory could
 * be had. */
bool processCommand(std::string &request, char **ppcResponse);
/* The two above for a request held in a constant or temporary string; the request is never
 * changed by either form. */
bool processCommand(std::string const &request, std::string &response);
bool processCommand(std::string const &request, char **ppcResponse);

#if defined(__GNUC__) && __GNUC__ >= 4
#pragma GCC visibility pop
#endif
#endif /* __cplusplus */

#endif /* ORVANE_ORVAPI_H */
