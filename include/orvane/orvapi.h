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
