// What the switches tell of the devices attached to the fabric when asked by
// a device's port identifier (the name server's port id: the device word
// fcid=, default domain, port index, 0): its SCSI inquiry data (0x609/0x60a)
// and the device bitmap of its loop (0x60e). Device words read:
//   inquiry=<hex pairs>   the inquiry bytes (the rest of the answer zero);
//                         default a disk's 36 bytes; inquiry=none: status -1
//   loop-map=<hex pairs>  the 16 bytes of the loop's device bitmap (byte 20
//                         on of the 0x60e answer); default all zero
#pragma once
#include <cstdint>

#include "remapi.h"
#include "Procedures.h"

namespace fabricsim {

// Fills the 0x609 (36 bytes) or 0x60a (256 bytes) answer for the fabric's
// device with that port id: false when no device has it or it answers no
// inquiry data.
bool deviceInquiryByPortId(CallCtx& ctx, uint32_t portId, int32_t code, ms_result* result);
// Fills text2 of the 0x60e answer with the loop bitmap of the fabric's device
// with that port id; nothing for another value.
void loopMapByPortId(CallCtx& ctx, uint32_t portId, ms_gflport_msg& answer);

}  // namespace fabricsim
