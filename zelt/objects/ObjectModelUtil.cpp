/*
 * Small helpers that copy bounded text, read attributes and sets of objects, and check addresses.
 * The text copies all end in the char-array copyText, which sets the rule for cutting and zero
 * filling. The lookups pass missing objects on as empty text or null, so callers can chain them
 * without checking each step. The only shared state is the atomic busy pause.
 */
#include "zelt/objects/ObjectModelUtil.h"

#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "zelt/session/Session.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <string>
#include <thread>

namespace objmodel {

namespace {
std::atomic<uint32_t> g_busyPauseMs{1000};
}

__wwn toWWN(void const* bytes) {
    __wwn w;
    std::memcpy(w.bytes, bytes, sizeof w.bytes);
    return w;
}

void busyPause() { std::this_thread::sleep_for(std::chrono::milliseconds(g_busyPauseMs.load())); }
void setBusyPauseMs(uint32_t ms) { g_busyPauseMs.store(ms); }
uint32_t busyPauseMs() { return g_busyPauseMs.load(); }

void copyText(char* to, size_t toSize, char const* from, size_t fromSize) {
    if (toSize == 0) return;
    size_t n = from == nullptr ? 0 : strnlen(from, fromSize);
    // One byte is kept for the NUL: "abcdef" into a field of 4 becomes "abc" and a NUL.
    n = std::min(n, toSize - 1);
    if (n > 0) std::memcpy(to, from, n);
    // Clears the whole rest of the field, so no old bytes stay behind a shorter text.
    std::memset(to + n, 0, toSize - n);
}

void copyText(String_t& to, char const* from, size_t fromSize) {
    copyText(to.text, sizeof to.text, from, fromSize);
    // Counted after the copy, so a cut text gets its stored length, not the source's.
    to.length = static_cast<uint32_t>(strnlen(to.text, sizeof to.text));
}

void copyText(String_t& to, std::string const& from) { copyText(to, from.c_str(), from.size()); }

std::string textAttr(sdd* object, char const* key) {
    std::string value;
    if (object != nullptr) object->get(key, value);
    return value;
}

std::string firstSetMember(sdd const* object, char const* set) {
    std::string member;
    if (object != nullptr) object->setNext(set, member);
    return member;
}

void fillOid(OID_t& to, std::string const& text, uint32_t sessionId) {
    std::memset(&to, 0, sizeof to);
    std::memcpy(to.oid, text.data(), std::min(text.size(), sizeof to.oid - 1));
    to.sessionId = sessionId;
}

bool isZeroWWN(unsigned char const* wwn) {
    for (int i = 0; i < 8; ++i)
        if (wwn[i] != 0) return false;
    return true;
}

sdd* parentOf(SanElement& self, sdd* object) {
    // A null object gives an empty text here and so a null parent.
    std::string parent = firstSetMember(object, "setParent");
    return parent.empty() ? nullptr : self.FindObject(parent);
}

// The text is taken by value, so it stays valid while the group is destroyed.
void forgetSwitchGroup(Session* session, sdd* group, std::string text) {
    std::list<std::string> owners;
    group->setGetAll("setParent", owners);
    for (std::string& owner : owners) {
        sdd* sw = session->FindObject(owner);
        // The group must leave its owners' sets before DeleteObject destroys it, or they would
        // still name it.
        if (sw != nullptr) sw->deleteSet("setPhysSwitchGroup", group);
    }
    session->DeleteObject(text);
}

bool isGoodIpStr(char const* text) {
    if (text == nullptr) return false;
    size_t const length = strnlen(text, 16);
    if (length >= 16) return false;
    if (std::strcmp(text, "none") == 0) return true;
    // Four parts of decimal digits split by single dots, nothing before or
    // after them; a part may not start with "0" unless its value is 0.
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t start = i;
        unsigned value = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[i++] - '0');
            // Checked after each digit, so value never exceeds 2559 and a long run of digits
            // cannot overflow it.
            if (value > 255) return false;
        }
        size_t digits = i - start;
        if (digits == 0) return false;
        // "01" has value 1 and is refused; "00" has value 0 and passes.
        if (text[start] == '0' && value > 0) return false;
        ++parts;
        if (parts < 4) {
            if (i >= length || text[i] != '.') return false;
            ++i;
        }
    }
    // Refuses anything after the fourth part: "1.2.3.4.5" stops at i = 7 with length 9.
    return i == length;
}

}  // namespace objmodel
