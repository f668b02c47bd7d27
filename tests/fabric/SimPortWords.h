// Scenario words of a port that shape what the switch reports about it
// beyond its index, WWN and type: the ports attached to it (with their FC-GS
// type codes) and the fields of its port-information record.
//
//   attached=<wwn>/<code>[,<wwn>/<code>...]   further entries of the port's
//       attached-port list (0x124), after the devices on the port; the code is
//       the entry's 32-bit type word (decimal or 0x..., its low byte the FC-GS
//       port type: 0x84 an E_Port, 0x01 an N_Port ...). A WWN that no switch
//       of the fabric has makes the port-type query (0x121) of it fail.
//   Port-information record (0x605, 0x611, 0x618), each a number:
//     state-code= status= phys-state= type-code= link-distance= route-cost=
//     gbic= cos= trunk-master= ql= cfg= (configuration flags) seg-version=
//     (the firmware number that selects the segmentation layout) seg1= seg2=
//     sfp=<temperature>,<receive>,<transmit>,<current>,<voltage>
//   and texts gbic-serial=, gbic-mfg= (up to 16 characters, filling the field
//   without a NUL when 16) and name= (up to 36 characters, likewise).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "remapi.h"
#include "SimModel.h"

namespace fabricsim {

// Appends the port's attached= entries.
void appendAttachedWords(const Port& port, std::vector<std::pair<Wwn, uint32_t>>& items);
// Overwrites the record fields the port's words set.
void applyPortInfoWords(const Port& port, ms_gport_ng_msg& m);

}  // namespace fabricsim
