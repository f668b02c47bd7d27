// The values of attribute writes over XML: a request's value text turned into
// the value word AddAttributes takes for the attribute's tag (a number, the
// address of a 16-bit number, a text, a String_t or a composite record), and
// the composite values that carry a list of named items in one text
// (name='value' items separated by blanks).
//
// Everything a conversion builds lives in the AttributeValue that holds it, so
// it stays valid until the export returns and is released on every path.
#ifndef TEQLITE_TEQATTRIBUTEVALUES_H
#define TEQLITE_TEQATTRIBUTEVALUES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

struct AttributeDictionaryEntry;

namespace teq {

// Splits a composite value text into its item names and values, in order
// (both lists cleared first, of equal length on success). The text is cut in
// place. 0, or -1 for a null text, a name not ended by "=" directly before its
// value's opening quote, or a name without its value.
int ParseComplicatedValueString(char *text, std::vector<std::string> &names, std::vector<std::string> &values);

// The value word of one attribute write and the storage it points into.
class AttributeValue {
public:
    void *word() const { return m_word; }

    // The word for a number, or the address of storage kept here.
    void setNumber(uint32_t number);
    void setText(std::string const *text);  // null: the value is absent
    uint16_t *short16(uint16_t value);
    String_t *string(std::string const &text);
    SNMPCommunityInfo *communities(std::size_t entries);
    SNMPAccessInfo *accesses(std::size_t entries);
    DNSInfo_t *dns(std::size_t servers);  // servers 0: no name-server list
    SwitchCoreFilesFTP *ftp();
    String_t *directories(std::size_t entries);

private:
    template <class T>
    T *zeroed(std::size_t count);

    void *m_word = nullptr;
    uint16_t m_short = 0;
    std::string m_text;
    std::vector<std::shared_ptr<void>> m_blocks;
};

// The builders of the composite values from their split items; each 0 or -3
// (a name out of place or a value over its limit).
int buildCommunityInfoSet(std::vector<std::string> const &names, std::vector<std::string> const &values,
                          AttributeValue &out);
int buildAccessInfoSet(std::vector<std::string> const &names, std::vector<std::string> const &values,
                       AttributeValue &out);
int buildDNSInfo(std::vector<std::string> const &names, std::vector<std::string> const &values, AttributeValue &out);
int buildFTPCoreFiles(std::vector<std::string> const &names, std::vector<std::string> const &values,
                      AttributeValue &out);
int buildDirectorySet(std::vector<std::string> const &names, std::vector<std::string> const &values,
                      AttributeValue &out);

// Reads a number of a request: digits and white space anywhere, "x" or "X"
// as the second character after "0" for hexadecimal (digits 0 to 9 only);
// read in the manner of atoi or "%x". False for any other character, an
// absent text, or a number beyond 32 bits (nothing overflows).
bool readRequestNumber(char const *text, uint32_t &number);

// Converts the value text (null: absent) of an attribute write for the
// dictionary row found by its XML name into out; 0 or -3 (the value is
// refused and the export must not be called).
int convertAttributeValue(AttributeDictionaryEntry const &row, std::string const *value, AttributeValue &out);

}  // namespace teq

#endif
