// The XML command interface as a C++ program calls it: the two processCommand
// overloads on standard strings. Compiled against the installed header and
// linked against the installed library only (tests/api/installed_package.sh),
// so it shows that the library exports them under their C++ names and that
// the header's C++ part declares them. It needs no switch.
#include <cstdio>
#include <string>

#include <orvane/orvapi.h>

namespace {

int failures = 0;

void check(bool ok, char const *what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

std::string request(char const *command)
{
    return std::string("<?xml version='1.0'?><TEQRequest><MsgType>") + command + "</MsgType></TEQRequest>";
}

bool holds(std::string const &text, char const *part) { return text.find(part) != std::string::npos; }

}  // namespace

int main()
{
    std::string const list = request("OrvAPI_ListProxyEntries");

    // Before the start the command answers with its fault; the request
    // reached it, and the answer is appended to what the string held.
    std::string response = "kept:";
    check(processCommand(list, response), "a request before the start reaches its command");
    check(response.compare(0, 10, "kept:<?xml") == 0, "the answer is appended");
    check(holds(response, "<TEQErrorCode>-98</TEQErrorCode>"), "the command answers that the library is not started");

    response.clear();
    check(processCommand(request("OrvAPI_InitializeOrvaneAPI"), response), "the start command");
    check(!holds(response, "<Fault>"), "the library starts");

    response.clear();
    check(processCommand(list, response), "the proxy list");
    check(holds(response, "<EchoMsgType>OrvAPI_ListProxyEntries</EchoMsgType>") && !holds(response, "<Fault>"),
          "the proxy list is answered");

    // The answer in a block of the library, released through it.
    char *block = nullptr;
    check(processCommand(list, &block), "the proxy list into a block");
    check(block != nullptr && holds(block, "</TEQResponse>"), "the block holds the whole answer");
    if (block != nullptr)
        check(orvFreeObject(block) == 0, "the block goes back to the library");

    // The forms on changeable strings, as the Windows bridge calls them; the
    // request stays as it was.
    std::string bridgeRequest = list, bridgeAnswer;
    check(processCommand(bridgeRequest, bridgeAnswer) && holds(bridgeAnswer, "</TEQResponse>"),
          "the proxy list through the bridge's form");
    check(bridgeRequest == list, "the bridge's request is left as it was");
    block = nullptr;
    check(processCommand(bridgeRequest, &block), "the proxy list into a block through the bridge's form");
    check(block != nullptr && holds(block, "</TEQResponse>"), "that block holds the whole answer");
    if (block != nullptr)
        check(orvFreeObject(block) == 0, "that block goes back to the library");

    // A request without its declaration is refused with the document error.
    response.clear();
    check(!processCommand(std::string("<TEQRequest><MsgType>Exit</MsgType></TEQRequest>"), response),
          "a request without a declaration");
    check(holds(response, "<TEQErrorCode>-91</TEQErrorCode>"), "the document error");

    response.clear();
    check(processCommand(request("OrvAPI_ShutdownOrvaneAPI"), response) && !holds(response, "<Fault>"),
          "the library stops");
    std::printf("c++ walk: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
