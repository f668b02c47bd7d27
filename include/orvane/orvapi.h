/*
 * Orvane API library: the exported C interface.
 *
 * Every record the library hands to a caller is released with orvFreeObject.
 * Later subsystems extend this header with their records and calls.
 */
#ifndef ORVANE_ORVAPI_H
#define ORVANE_ORVAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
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

/* Starts the library and empties the proxy entry list: 0, -99 (already
 * initialised), -216 (shutting down), -230 (initialising), -2. */
int OrvAPI_InitializeOrvaneAPI(OrvAPI_ConfigEntry *pEntries);
/* Waits for the calls in flight, then stops the library and empties the proxy
 * entry list: 0, -98 (not initialised), -2. */
int OrvAPI_ShutdownOrvaneAPI(void);
/* Starts the library when needed and replaces the proxy entries by the hosts
 * of the list (ended by a null pointer or an empty text) or, for a null list,
 * by the lines of the file named by FABRIC_CONFIG_FILE: 0, -216, -230, -3, -2. */
int InitializeOrvane(char **ppcHosts);

/* Tracing works in any state of the library. */
int OrvAPI_StartTracing(OrvAPI_TraceID *pTraceID, char *pcLogFile);
int OrvAPI_StopTracing(OrvAPI_TraceID *pTraceID);
int OrvAPI_Trace(OrvAPI_TraceID *pTraceID, char *pcMessage);

/* Proxy entries (the library copies the texts): 0, -98, -3, -200 (present),
 * -201 (not present), -2. A listed entry's pcPassword is always empty. */
int OrvAPI_AppendProxyEntry(OrvAPI_ProxyEntry *pEntry);
int OrvAPI_RemoveProxyEntry(OrvAPI_ProxyEntry *pEntry);
int OrvAPI_ListProxyEntries(OrvAPI_ProxyEntryList **ppList);

/* ---- Identifier conversions ------------------------------------------------ */

/* "%04x" type and the 8 WWN bytes, session id 0: 0, -3. Any state. */
int WWNtoOID(unsigned char *pWWN, unsigned short usType, OID_t *pOID);
int OrvAPI_WWNtoOIDInSession(unsigned long ulSessionID, unsigned char *pWWN, unsigned short usType, OID_t *pOID);
/* "xx:xx:xx:xx:xx:xx:xx:xx" in a block released with orvFreeObject: 0, -3, -2. */
int WWNtoStr(unsigned char *pWWN, char **ppcText);
/* Switch port groups (type 0xfffa) and domain-port references (type 0xf000):
 * 0, -98, -3. */
int EncodeSwitchPortGroupOID(OID_t switchOID, int iFirstPort, int iLastPort, OID_t *pGroupOID);
int DecodeSwitchPortGroupOID(OID_t groupOID, OID_t *pSwitchOID, int *piFirstPort, int *piLastPort);
int EncodeDomainPortRef(int iDomain, int iPort, OID_t *pRefOID);
int DecodeDomainPortRef(OID_t refOID, int *piDomain, int *piPort);

/* The library's version text; owned by the library, the same pointer each call. */
const char *getVersion(void);

/* A zeroed block of size bytes, released with orvFreeObject. */
void *orvLibMemAlloc(int size);

/* Releases any record, list or text the library handed out: 0, or -13 for a
 * block the library did not hand out (or already took back). */
int orvFreeObject(void *block);

#ifdef __cplusplus
}
#endif

#endif /* ORVANE_ORVAPI_H */
