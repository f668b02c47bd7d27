// Threshold-monitoring calls: the threshold-monitoring configuration of one
// switch (read and changed through KTSvrRequest), the download of a profile
// file, and the switching on and off of the delivery of its events (and of
// the Tc events) to the host's event receiver.
//
// Codes as in clilib.h, plus -1 for a missing result pointer of KTSvrRequest,
// -75049 ("KT: Download init failed"), -74281 ("KT: Invalid profile") and
// -74025 ("KT: Download failed") of the profile download, -60501 while the
// event receiver does not listen and -36 for events the switch does not
// support. An answer to another command is -10024.
#ifndef SWITCHCALLS_THRESHOLDCALLS_H
#define SWITCHCALLS_THRESHOLDCALLS_H

#include <cstdint>

#include "remapi.h"
#include "switchcalls/ConxUtil.h"

extern "C" {

// Sends a filled request; for codes 0x706 and 0x707 *out receives a kind-1
// block copy of the answer (148-byte configuration, 124-byte threshold).
int KTSvrRequest(_CONX_DESCRIPTOR* handle, ms_req_arg* request, void** out);

int ktGetConfigByClassArea(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea,
                           ktConfigStruct** out);
int ktGetThresholdByClassAreaAndIndex(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea,
                                      int32_t index, ktThStruct** out);
int ktConfigApplyAlarmChanges(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea);
int ktConfigApplyBoundaryChanges(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea);
int ktConfigCancelAlarmChanges(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea);
int ktConfigCancelBoundaryChanges(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea);
int ktConfigSetAlarmLevel(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t level);
int ktConfigSetCustAlarmMatrix(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea,
                               int32_t first, int32_t second);
int ktConfigSetBoundaryLevel(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t level);
int ktConfigSetCustBufferSize(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t value);
int ktConfigSetCustHigh(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t value);
int ktConfigSetCustLow(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t value);
int ktConfigSetCustTB(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t value);
// The unit text is read up to its NUL, at most 32 characters.
int ktConfigSetCustUnit(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, char const* unit);
int ktThresholdSetStatus(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t index,
                         int32_t value);
int ktThresholdSetBI(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t index,
                     int32_t value);
int ktThresholdSetBT(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int32_t index,
                     int32_t value);

// Downloads a profile file line by line (codes 0x717 to 0x71a). The transfer
// ends at the first empty line or the end of the file; a line longer than the
// request's 256-byte profile field fails (-74025) and is never sent cut.
int ktProfileDownload(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* path);

// 1 when threshold-monitoring events were enabled for the switch through this
// library (and not disabled since), else 0.
int isKtEventEnabled(unsigned char const* wwn);
int enableKtEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn);
int disableKtEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn);
int enableTcEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn);
int disableTcEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn);
// One event request (0x71e, 0x71f, 0x730, 0x731) naming the event receiver.
int eventEnableRequest(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int code);

}  // extern "C"

// The switches of the event table, in slot order (copied under its lock).
int ktEventTableSlots();
// Slot i's WWN into 'wwn': true when the slot is taken.
bool ktEventTableSlot(int i, unsigned char* wwn);

#endif
