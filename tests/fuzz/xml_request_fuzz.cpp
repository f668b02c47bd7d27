// Fuzz target of the XML command interface's entry: any bytes as a request,
// through the trace mask, the parser and the command table (the library is
// not started, so the commands answer without reaching a switch). Every
// answer must be whole: an envelope, or nothing after Exit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "teqlite/TeqCommandEntry.h"
#include "teqlite/TraceMask.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    std::string const request(reinterpret_cast<char const *>(data), size);
    std::string const masked = teq::maskSecrets(request);
    (void)masked;
    std::string answer;
    processCommand(request, answer);
    static std::string const kFooter = "</TEQResponse>\n";
    if (!answer.empty() && (answer.size() < kFooter.size() ||
                            answer.compare(answer.size() - kFooter.size(), kFooter.size(), kFooter) != 0))
        std::abort();
    return 0;
}
