// The status listings of a switch's command line (FSPF interfaces, memory
// usage, switch status, voltages, core files) and the core-file commands.
// Each record runs its command on the switch through the management server;
// the switch answers that the output follows and sends it to the
// asynchronous-response receiver under the request's tag.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/CallWindow.h"
#include "foundation/sdd.h"
#include "rpc/ARPMngr.h"
#include "rpc/ARPSettings.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/AsyncRequestTags.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const int ERR_NO_ARP = -223;
const int ERR_ARP_GENERIC = -4001;
const int ERR_ARP_REQUEST_TIMEOUT = -4009;

const unsigned short TYPE_FSPF = 116;
const unsigned short TYPE_MEMORY = 117;
const unsigned short TYPE_STATUS = 118;
const unsigned short TYPE_VOLTAGE = 119;
const unsigned short TYPE_CORE_FILES = 120;

// Longest core-file command the library sends (the removal list is the
// caller's and otherwise unbounded).
const size_t MAX_COMMAND = 4096;

// The value of a core-file field as it may go into the command: read
// within its field, and free of anything that would change the command's
// words (blanks, quotes, separators, line breaks, a leading option sign).
bool commandWord(char const* field, size_t room, bool commaAllowed, std::string& out) {
    size_t length = strnlen(field, room);
    out.assign(field, length);
    if (!out.empty() && (out[0] == '-' || out[0] == '#')) return false;
    for (unsigned char c : out) {
        if (c < 0x20 || c == 0x7f || c == ' ') return false;
        if (std::strchr("\"'`;|&<>$\\()", c) != nullptr) return false;
        if (c == ',' && !commaAllowed) return false;
    }
    return true;
}

bool isIPv4(char const* field, size_t room) {
    size_t length = strnlen(field, room);
    if (length == 0 || length >= room) return false;
    in_addr address;
    return inet_pton(AF_INET, std::string(field, length).c_str(), &address) == 1;
}

int ftpCommand(SwitchCoreFilesFTP const& ftp, std::string& command) {
    if (!isIPv4(ftp.FTPServerAddress, sizeof ftp.FTPServerAddress)) return ERR_INVALID_PARAMETER;
    std::string login, password, directory, files;
    if (!commandWord(ftp.LoginName.text, sizeof ftp.LoginName.text, false, login) || login.empty() ||
        !commandWord(ftp.RemoteDir.text, sizeof ftp.RemoteDir.text, false, directory) ||
        !commandWord(ftp.CoreFileDirectory.text, sizeof ftp.CoreFileDirectory.text, true, files))
        return ERR_INVALID_PARAMETER;
    command = "savecore -h " + std::string(ftp.FTPServerAddress, strnlen(ftp.FTPServerAddress, 16));
    if (login == "anonymous" || login == "Anonymous") {
        command += " -a " + login;
    } else {
        if (!commandWord(ftp.LoginPassword.text, sizeof ftp.LoginPassword.text, false, password) || password.empty())
            return ERR_INVALID_PARAMETER;
        command += " -u " + login + " -p " + password;
    }
    if (!directory.empty()) command += " -d " + directory;
    command += files.empty() ? std::string(" -F") : " -f " + files;
    return 0;
}

int removalCommand(String_t const* entries, std::string& command) {
    if (entries == nullptr) {
        command = "savecore -R";
        return 0;
    }
    command = "savecore -r ";
    for (size_t i = 0; entries[i].text[0] != '\0'; ++i) {
        std::string name;
        if (!commandWord(entries[i].text, sizeof entries[i].text, false, name)) return ERR_INVALID_PARAMETER;
        if (i > 0) command += ",";
        command += name;
        if (command.size() > MAX_COMMAND) return ERR_INVALID_PARAMETER;
    }
    return 0;
}

template <class R>
R* listingRecord(kvr::RecordBlock& block, size_t fixed, size_t textAt, unsigned short type, std::string const& id,
                 std::string const& owner, uint32_t session, char const* text, int length) {
    R* r = block.at<R>(fixed);
    r->objType = type;
    kvr::setOid(r->oid, id, session);
    kvr::setOid(r->Owner, owner, session);
    r->BufferLength = static_cast<uint32_t>(length);
    r->DataBuffer = block.at<char>(textAt);
    std::memcpy(r->DataBuffer, text, static_cast<size_t>(length));
    r->DataBuffer[length] = '\0';
    return r;
}

// The record of one listing: the command's output under the object's
// identifier, owned by the switch in the object's "setParent".
template <class R>
int buildListing(SanElement& self, OID_t const& oid, ObjTypeGeneric** out, unsigned short type,
                 char const* command) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    sdd* object = self.FindObject(id);
    if (object == nullptr) return ERR_INVALID_PARAMETER;
    std::string owner = objmodel::firstSetMember(object, "setParent");
    if (owner.empty()) return ERR_INVALID_PARAMETER;
    sdd* sw = self.FindObject(owner);
    if (sw == nullptr) return ERR_INVALID_PARAMETER;
    std::string version;
    if (type == TYPE_FSPF) command = object->get("FSPFVersion", version) ? "interfaceshow -1" : "interfaceshow";

    unsigned char* text = nullptr;
    int length = 0;
    int rc = RunSwitchCommand(self.GetSession(), sw, command, &text, &length, nullptr);
    if (rc != 0) return rc;
    if (text == nullptr) return ERR_ARP_REQUEST_TIMEOUT;
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(R));
    size_t textAt = block.reserve(static_cast<size_t>(length) + 1);
    if (!block.allocate()) {
        std::free(text);
        return ERR_NO_MEMORY;
    }
    listingRecord<R>(block, fixed, textAt, type, id, owner, self.GetSessionID(), reinterpret_cast<char*>(text), length);
    std::free(text);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

}  // namespace

int RunSwitchCommand(Session* session, sdd* switchObject, char const* command, unsigned char** text, int* length,
                     char* file) {
    (void)session;  // the switch object's level object names the session
    if (text == nullptr || length == nullptr || command == nullptr) return ERR_INVALID_PARAMETER;
    *text = nullptr;
    *length = 0;
    if (ARPMngr::instance() == nullptr) return ERR_NO_ARP;
    unsigned short type = 0;
    if (switchObject == nullptr || !switchObject->get("ObjType", &type) || type != TYPE_SWITCH) return ERR_INVALID_SWITCH;
    void* handle = nullptr;
    if (GetCnxHdl(switchObject, &handle) != 0 || handle == nullptr) return 0;  // no output
    void const* wwnBytes = switchObject->get("WWN");
    if (wwnBytes == nullptr) return ERR_INVALID_PARAMETER;
    unsigned char wwn[8];
    std::memcpy(wwn, wwnBytes, sizeof wwn);

    // The command and its answer wait on the switch with the caller's
    // session lock given up. Each command holds a request tag of its own
    // from the shared allocator until its answer is in: the receiver hands
    // an answer only to the waiter of its tag, so commands of any sessions
    // and switches run side by side and never take each other's output.
    callwindow::Window unlocked;
    asynctags::Held tag;
    if (tag.tag() == 0) return asynctags::ERR_NO_FREE_TAG;
    if (ARPMngr::expectResponse(tag.tag()) != 0) return ERR_ARP_GENERIC;
    char* reply = nullptr;
    int rc = tctGet(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, command, static_cast<int>(tag.tag()), &reply);
    if (rc == 0) {
        // The switch answered at once: its output, when it sent one, is the text.
        size_t n = reply != nullptr ? std::strlen(reply) : 0;
        char* copy = n > 0 ? static_cast<char*>(std::malloc(n + 1)) : nullptr;
        if (copy != nullptr) std::memcpy(copy, reply, n + 1);
        if (reply != nullptr) freeMemoryObject(reply);
        if (n > 0 && copy == nullptr) return ERR_NO_MEMORY;
        *text = reinterpret_cast<unsigned char*>(copy);
        *length = static_cast<int>(n);
        return 0;
    }
    if (reply != nullptr) freeMemoryObject(reply);
    if (rc != static_cast<int>(ORV_ANSWER_FOLLOWS)) {
        tag.answerMayFollow();  // the switch may have taken the command all the same
        return errTranslation(rc);
    }
    char* got = nullptr;
    uint32_t size = 0;
    int wait = ARPMngr::callerWait(tag.tag(), &got, &size, file, ARPSettings::callerWaitSeconds());
    if (wait != 0) {
        tag.answerMayFollow();
        std::free(got);
        return ERR_ARP_GENERIC;
    }
    if (got != nullptr) got[size] = '\0';  // the receiver's block has a spare byte
    *text = reinterpret_cast<unsigned char*>(got);
    *length = got != nullptr ? static_cast<int>(size) : 0;
    return 0;
}

int SwitchFSPFInterface::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return buildListing<ObjTypeSwitchFSPFInterface>(*this, oid, out, TYPE_FSPF, "interfaceshow");
}

int SwitchMemoryUsage::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return buildListing<ObjTypeSwitchMemoryUsage>(*this, oid, out, TYPE_MEMORY, "memshow");
}

int SwitchStatus::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return buildListing<ObjTypeSwitchStatus>(*this, oid, out, TYPE_STATUS, "switchstatusshow");
}

int SwitchVoltage::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return buildListing<ObjTypeSwitchVoltageLevel>(*this, oid, out, TYPE_VOLTAGE, "/tenix/factory/voltshow");
}

int SwitchSaveCore::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return buildListing<ObjTypeSwitchCoreFiles>(*this, oid, out, TYPE_CORE_FILES, "savecore -l");
}

int SwitchSaveCore::MakeCommand(unsigned long tag, void const* value, std::string& command, char const** expected) {
    try {
        switch (tag) {
        case TAG_FTP_CORE_FILES:
            if (value == nullptr) return ERR_INVALID_PARAMETER;
            *expected = "successful";
            return ftpCommand(*static_cast<SwitchCoreFilesFTP const*>(value), command);
        case TAG_REMOVE_CORE:
            *expected = "Removing";
            return removalCommand(static_cast<String_t const*>(value), command);
        default:
            return ERR_INVALID_PARAMETER;
        }
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}

int SwitchSaveCore::AddAttribute(Session* session, sdd* object, unsigned long tag, void* value) {
    if (session == nullptr || object == nullptr) return ERR_INVALID_PARAMETER;
    std::string owner = objmodel::firstSetMember(object, "setParent");
    if (owner.empty()) return ERR_INVALID_PARAMETER;
    sdd* sw = session->FindObject(owner);
    if (sw == nullptr) return ERR_INVALID_PARAMETER;
    std::string command;
    char const* expected = nullptr;
    int rc = MakeCommand(tag, value, command, &expected);
    if (rc != 0) return rc;
    unsigned char* text = nullptr;
    int length = 0;
    rc = RunSwitchCommand(session, sw, command.c_str(), &text, &length, nullptr);
    if (rc != 0) return rc;
    bool reported = text != nullptr && std::strstr(reinterpret_cast<char*>(text), expected) != nullptr;
    std::free(text);
    return reported ? 0 : ERR_COMMAND_FAILED;
}
