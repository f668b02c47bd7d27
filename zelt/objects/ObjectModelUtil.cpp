#include "zelt/objects/ObjectModelUtil.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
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
    n = std::min(n, toSize - 1);
    if (n > 0) std::memcpy(to, from, n);
    std::memset(to + n, 0, toSize - n);
}

void copyText(String_t& to, char const* from, size_t fromSize) {
    copyText(to.text, sizeof to.text, from, fromSize);
    to.length = static_cast<uint32_t>(strnlen(to.text, sizeof to.text));
}

void copyText(String_t& to, std::string const& from) { copyText(to, from.c_str(), from.size()); }

bool isGoodIpStr(char const* text) {
    if (text == nullptr) return false;
    if (std::strcmp(text, "none") == 0) return true;
    if (strnlen(text, 16) >= 16) return false;
    struct in_addr address;
    return inet_pton(AF_INET, text, &address) == 1;
}

}  // namespace objmodel
