// The switch calls through which VersionUtil probes a fabric's switches.
// The switch-call library implements them; the foundation reaches them only
// through this interface, installed with VersionUtil::setProbeCalls, so that
// the version probe can be driven by a fake in tests.
#ifndef FOUNDATION_VERSIONPROBECALLS_H
#define FOUNDATION_VERSIONPROBECALLS_H

// The switch-call library's session connection handle.
struct _CONX_DESCRIPTOR;

class VersionProbeCalls_Ifc {
public:
    virtual ~VersionProbeCalls_Ifc() {}

    // The handle's 8-byte proxy switch WWN, or null when the handle is null or
    // the WWN is all zero.
    virtual unsigned char *conxGetSwitchName(_CONX_DESCRIPTOR *handle) = 0;
    // Asks the switch with that WWN for its firmware version text: 0 and a
    // typed block of 32 bytes holding the NUL-terminated text in *out (released
    // with freeMemoryObject), or a negative code and nothing delivered.
    virtual int getSFVersion(_CONX_DESCRIPTOR *handle, unsigned char *wwn, char **out) = 0;
    // Asks the management server for the element's port list: 0 and a typed
    // block in *out (released with freeMemoryObject), or a negative code.
    virtual int dscGetPortList(_CONX_DESCRIPTOR *handle, unsigned char *wwn, void **out) = 0;
    // Releases a typed block of the switch-call layer: 0, or -10004.
    virtual int freeMemoryObject(void *block) = 0;
};

#endif
