// Checks of the "teqattr" encoding of names: a text written with plain names
// against the same text written with encoded ones, name by name, through the
// dictionary listing (GetAllInfo) that a reader maps encoded names back with.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace teqtest {

// Attribute names ("name=\"") and element names ("<name") of a text.
inline std::regex const &attributeNamePattern()
{
    static std::regex const pattern("([-A-Za-z0-9_]+)=\"");
    return pattern;
}
inline std::regex const &elementNamePattern()
{
    static std::regex const pattern("<([-A-Za-z0-9_]+)");
    return pattern;
}

// The names the pattern's first group finds in the text, in order.
inline std::vector<std::string> namesIn(std::string const &xml, std::regex const &pattern)
{
    std::vector<std::string> names;
    for (std::sregex_iterator it(xml.begin(), xml.end(), pattern), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

// The TEQATTR (hexadecimal digits) of the first row of the dictionary
// listing with that name; empty when no row has it.
inline std::string dictionaryTag(std::string const &dictionary, std::string const &name)
{
    std::size_t const at = dictionary.find("<Attr Name=\"" + name + "\" ");
    if (at == std::string::npos)
        return std::string();
    std::size_t const tag = dictionary.find("TEQATTR=\"0x", at) + 11;
    return dictionary.substr(tag, dictionary.find('"', tag) - tag);
}

// Expects the encoded names to be the plain ones in the same places, each
// either "_" and the dictionary tag of the plain name or the plain name kept
// (with keptHaveNoRow: kept only when the dictionary has no row for it).
// Gives the number of encoded names.
inline int expectEncodedAsDictionary(std::vector<std::string> const &plain, std::vector<std::string> const &encoded,
                                     std::string const &dictionary, bool keptHaveNoRow)
{
    EXPECT_EQ(plain.size(), encoded.size());
    int count = 0;
    for (std::size_t i = 0; i < plain.size() && i < encoded.size(); ++i) {
        SCOPED_TRACE(plain[i]);
        if (!encoded[i].empty() && encoded[i][0] == '_') {
            EXPECT_EQ(dictionaryTag(dictionary, plain[i]), encoded[i].substr(1));
            ++count;
        } else {
            EXPECT_EQ(plain[i], encoded[i]);
            if (keptHaveNoRow) {
                EXPECT_EQ("", dictionaryTag(dictionary, plain[i]));
            }
        }
    }
    return count;
}

}  // namespace teqtest
