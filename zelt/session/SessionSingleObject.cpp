// The record of one object of a session.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"

namespace {

const int ERR_INVALID_PARAMETER = -3;
const int ERR_NOT_FOUND = -21;
const int ERR_ACCESS_ERROR = -56;
const int ERR_RPC_FAILURE = -10200;

// Types whose objects a switch's record build makes.
bool madeBySwitchBuild(unsigned type) {
    // The labels are decimal while readType parses hexadecimal: an id text starting "0023" gives
    // 35 and one starting "0081" gives 129.
    switch (type) {
    case 35: case 38: case 50: case 51: case 52: case 53: case 129: return true;
    default: return false;
    }
}

bool readType(std::string const& text, unsigned* type) {
    if (text.size() < 4) return false;
    // With four hex digits proven, stoul cannot throw, nor accept a sign or a blank. On false,
    // *type is left untouched and the caller still tries a plain lookup.
    for (int i = 0; i < 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    *type = static_cast<unsigned>(std::stoul(text.substr(0, 4), nullptr, 16));
    return true;
}

}  // namespace

int Session::GetSingleObjectInSession(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text(oid.oid, strnlen(oid.oid, sizeof oid.oid));
    if (text.empty()) return ERR_INVALID_PARAMETER;
    unsigned type = 0;
    bool typed = readType(text, &type);

    std::lock_guard<CVstlMutex> hold(GetSessionMutex());
    sdd* object = FindObject(text);
    // The 20 characters are the 4 type digits plus the 16 that name the switch. "0023" followed by
    // 16 digits becomes "0002" followed by the same 16.
    if (object == nullptr && typed && madeBySwitchBuild(type) && text.size() >= 20) {
        std::string switchText = "0002" + text.substr(4, 16);
        sdd* sw = FindObject(switchText);
        SanElement* element = sw == nullptr ? nullptr : sw->getVerObj();
        if (element == nullptr) return ERR_NOT_FOUND;
        OID_t switchId;
        std::memset(&switchId, 0, sizeof switchId);
        std::memcpy(switchId.oid, switchText.data(), switchText.size());
        switchId.sessionId = static_cast<uint32_t>(GetSessionID());
        element->SetSession(this);
        ObjTypeGeneric* record = nullptr;
        // This build is run for its side effect of making the missing object. Its record is freed
        // and its result is not reported, because the second lookup decides.
        if (element->BuildObject(switchId, &record) == 0 && record != nullptr) orvFreeObject(record);
        object = FindObject(text);
    }
    if (object == nullptr) return ERR_NOT_FOUND;
    SanElement* element = object->getVerObj();
    if (element == nullptr) return ERR_NOT_FOUND;
    element->SetSession(this);
    int rc = 0;
    // Only the busy and invalid-login codes are tried again; any other result, success included,
    // ends the loop at once. When the tries run out, the last code is returned.
    for (int attempt = 1; attempt <= objmodel::BUSY_TRIES; ++attempt) {
        rc = element->BuildObject(oid, out);
        if (rc != objmodel::ERR_FABRIC_LOGICAL_BUSY && rc != objmodel::ERR_INVALID_LOGIN) break;
        objmodel::busyPause();
    }
    return rc == ERR_RPC_FAILURE ? ERR_ACCESS_ERROR : rc;
}
