// Turns any status of the layers under the exported functions (switch-call
// codes, switch statuses, CT rejects, switch API status words, event-server
// codes) into an API error code. API codes pass unchanged.
#ifndef ZELT_ERRTRANSLATION_H
#define ZELT_ERRTRANSLATION_H

int errTranslation(long status);
int decodeCtError(long status);
int decodeCtExplain(long explanation);
int decodeCtReason(long reason);
int decodeSapiError(long status);
int decodeSapiExplain(long explanation);

#endif
