// Fuzz target: the composite values of the XML attribute writes
// (name='value' items separated by blanks). The first input byte picks the
// composite, the rest is its value text: it is split into items as the
// request handler splits it and built into the record its attribute takes;
// the numbers of the requests are read as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "teqlite/TeqAttributeValues.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1) return 0;
    std::string text(reinterpret_cast<char const*>(data) + 1, size - 1);
    uint32_t number = 0;
    (void)teq::readRequestNumber(text.c_str(), number);

    std::vector<std::string> names, values;
    std::string cut = text;  // the split cuts the text in place
    if (teq::ParseComplicatedValueString(&cut[0], names, values) != 0) return 0;
    if (names.size() != values.size()) __builtin_trap();
    using Builder = int (*)(std::vector<std::string> const&, std::vector<std::string> const&, teq::AttributeValue&);
    static Builder const builders[] = {teq::buildCommunityInfoSet, teq::buildAccessInfoSet, teq::buildDNSInfo,
                                       teq::buildFTPCoreFiles, teq::buildDirectorySet};
    teq::AttributeValue out;
    int const rc = builders[data[0] % 5](names, values, out);
    if (rc != 0 && rc != -3) __builtin_trap();
    return 0;
}
