// Value conversions of attribute writes over XML and the composite values.
#include "teqlite/TeqAttributeValues.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/AttributeDictionary.h"
#include "foundation/StringUtil.h"

namespace teq {

namespace {

int32_t const ERR_INVALID_PARAMETER = -3;

// Value types a row converts by when its traits say so.
uint32_t const VT_SHORT = 0x4;
uint32_t const VT_LONG = 0x5;
uint32_t const VT_ULONG = 0x6;
uint32_t const VT_TEXT = 0x7;
uint32_t const VT_ACTION = 0xa;
uint32_t const VT_OID = 0xb;
uint32_t const VT_IPV4 = 0xf;
uint32_t const VT_STRING = 0x11;
uint32_t const VT_DNS = 0x19;
uint32_t const VT_FTP = 0x1a;
uint32_t const VT_COMMUNITIES = 0x1b;
uint32_t const VT_ACCESSES = 0x1c;

// Tags converted by tag whatever their row's traits.
AttributeTag const TAG_DIRECTORY_SET = 0x80110781;
// Values for these tags must be exactly "1" or "0", and the word becomes the address of a 16-bit
// number.
AttributeTag const kOnOffTags[] = {0xA0B0D, 0xA0B36, 0xA0B37, 0xA0B2B};
// Values for these tags are read as 32-bit numbers, and the word holds the number itself.
AttributeTag const kNumberTags[] = {0x40230, 0x40232, 0x40120};

// The longest texts the records take.
std::size_t const kStringMax = 255;     // a String_t value of a write
// One more than the limit for a whole String_t value. The DNS domain name is the exception among
// the composite items: it keeps to 255.
std::size_t const kItemTextMax = 256;   // a String_t filled by a composite item
std::size_t const kAddressMax = 15;     // a dotted IPv4 text

// The six characters are compared directly, so the answer does not change with the locale as
// isspace can.
bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Copies without a length check; callers compare the text with their limit first. The field is
// cleared beforehand so that no old bytes remain behind a shorter text.
void fillString(String_t &field, std::string const &text)
{
    std::memset(field.text, 0, sizeof field.text);
    std::memcpy(field.text, text.data(), text.size());
    field.length = static_cast<uint32_t>(text.size());
}

// Callers must have held the text to kAddressMax. The clearing then supplies the closing NUL.
void fillAddress(char (&field)[16], std::string const &text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size());
}

// Splits a value text for a builder: false when the split fails.
bool split(std::string const &value, std::vector<std::string> &names, std::vector<std::string> &values)
{
    // The parser writes into its text and needs a closing NUL, so it gets a copy and the request's
    // value stays as it was.
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    return ParseComplicatedValueString(text.data(), names, values) == 0;
}

template <std::size_t N>
bool among(AttributeTag tag, AttributeTag const (&tags)[N])
{
    for (AttributeTag t : tags) {
        if (t == tag)
            return true;
    }
    return false;
}

}  // namespace

// Cuts the text at each quote, so the pieces are in turn a name with its "=" and a value. "A='1'
// B='2'" gives the pieces "A=", "1", "B=" and "2", hence names A, B and values 1, 2. If no piece
// comes out, the result is 0 with both lists empty. After a failure the lists may hold the items
// read so far.
int ParseComplicatedValueString(char *text, std::vector<std::string> &names, std::vector<std::string> &values)
{
    if (text == nullptr)
        return -1;
    names.clear();
    values.clear();
    char *start = text;
    while (*start == ' ')
        ++start;
    bool nameExpected = true;
    char *state = nullptr;
    for (char *token = StringUtil::strtok_vstl(start, "'", &state); token != nullptr;
         token = StringUtil::strtok_vstl(nullptr, "'", &state)) {
        if (nameExpected) {
            // The first "=" must also be the last character of the piece, so "A =" passes with the
            // blank kept in the name, while "A= " is refused.
            char *equals = std::strchr(token, '=');
            if (equals == nullptr || equals[1] != '\0')
                return -1;
            names.emplace_back(token, equals);
            nameExpected = false;
        } else {
            values.emplace_back(token);
            // Skips the blanks between items, which would otherwise become the start of the next
            // name.
            while (state != nullptr && *state == ' ')
                ++state;
            nameExpected = true;
        }
    }
    // nameExpected is false here when the text ended after a name, with no value to go with it.
    if (!nameExpected || names.size() != values.size())
        return -1;
    return 0;
}

// ---------------------------------------------------------------- storage

template <class T>
T *AttributeValue::zeroed(std::size_t count)
{
    // The block is owned before anything else can throw, so a failing push_back still releases it.
    // Since calloc clears the memory, entries that are not filled later serve as end entries.
    std::shared_ptr<void> block(std::calloc(count, sizeof(T)), std::free);
    if (!block)
        throw std::bad_alloc();
    m_blocks.push_back(block);
    // Each allocation redirects the word to itself. A value made of several blocks must therefore
    // allocate the one to be passed on last.
    m_word = block.get();
    return static_cast<T *>(block.get());
}

// The number is carried in the pointer's own bits, so this word must not be dereferenced.
void AttributeValue::setNumber(uint32_t number)
{
    m_word = reinterpret_cast<void *>(static_cast<uintptr_t>(number));
}

// The text is copied, so the word does not depend on the caller's string. An empty text gives the
// address of its NUL, which differs from the null word of an absent value.
void AttributeValue::setText(std::string const *text)
{
    if (text == nullptr) {
        m_word = nullptr;
        return;
    }
    m_text = *text;
    m_word = &m_text[0];
}

// The word points at a member of this object, as it does for a text. The object must stay in place
// while the word is in use, because a copy would still point into the first one.
uint16_t *AttributeValue::short16(uint16_t value)
{
    m_short = value;
    m_word = &m_short;
    return &m_short;
}

String_t *AttributeValue::string(std::string const &text)
{
    String_t *s = zeroed<String_t>(1);
    fillString(*s, text);
    return s;
}

// The count must include the end entry, which the caller adds; dns() adds its own.
SNMPCommunityInfo *AttributeValue::communities(std::size_t entries) { return zeroed<SNMPCommunityInfo>(entries); }

SNMPAccessInfo *AttributeValue::accesses(std::size_t entries) { return zeroed<SNMPAccessInfo>(entries); }

DNSInfo_t *AttributeValue::dns(std::size_t servers)
{
    // The list is allocated before the record so that the word ends up at the record. Three
    // servers take four rows, the last left zero to end the list.
    char(*list)[16] = nullptr;
    if (servers > 0)
        list = zeroed<char[16]>(servers + 1);
    DNSInfo_t *record = zeroed<DNSInfo_t>(1);
    record->NameServerAddrSet = list;
    return record;
}

SwitchCoreFilesFTP *AttributeValue::ftp() { return zeroed<SwitchCoreFilesFTP>(1); }

String_t *AttributeValue::directories(std::size_t entries) { return zeroed<String_t>(entries); }

// ---------------------------------------------------------------- builders

int buildCommunityInfoSet(std::vector<std::string> const &names, std::vector<std::string> const &values,
                          AttributeValue &out)
{
    // Entries are pairs of community and address, so an odd count means an incomplete pair. The
    // check also keeps names[i + 1] within the list.
    if (names.size() % 2 != 0)
        return ERR_INVALID_PARAMETER;
    // Sized by items rather than pairs, which is more than enough: four items fill two of five
    // entries and the rest stay zero. The word is set from here on, even if a later item is
    // refused, so it counts only when the result is 0.
    SNMPCommunityInfo *array = out.communities(names.size() + 1);
    std::size_t entry = 0;
    for (std::size_t i = 0; i < names.size(); i += 2, ++entry) {
        if (names[i] != "SNMPCommunity" || values[i].size() > kItemTextMax)
            return ERR_INVALID_PARAMETER;
        if (names[i + 1] != "SNMPIPAddress" || values[i + 1].size() > kAddressMax)
            return ERR_INVALID_PARAMETER;
        fillString(array[entry].SNMPCommunity, values[i]);
        fillAddress(array[entry].SNMPIPAddress, values[i + 1]);
    }
    return 0;
}

// The access flag, read in the manner of atoi (blanks, a sign, the digits
// up to the first other character; no digits give 0), but a number beyond
// 32 bits is refused instead of overflowing.
static bool readAccessFlag(char const *text, uint32_t &flag)
{
    char const *p = text;
    while (isWhite(*p))
        ++p;
    bool const negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so value never exceeds 32 bits before the next multiplication
        // and the 64-bit sum cannot wrap. A negative number may reach 2147483648, the size of the
        // lowest 32-bit integer.
        if (value > (negative ? 0x80000000ull : 0xFFFFFFFFull))
            return false;
    }
    // A negative number is stored in two's complement: "-1" becomes 0xFFFFFFFF.
    flag = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
    return true;
}

// Here the address comes first and the flag second, the reverse of the place the address has in a
// community pair. The flag's number is stored as read, not reduced to 0 or 1.
int buildAccessInfoSet(std::vector<std::string> const &names, std::vector<std::string> const &values,
                       AttributeValue &out)
{
    if (names.size() % 2 != 0)
        return ERR_INVALID_PARAMETER;
    SNMPAccessInfo *array = out.accesses(names.size() + 1);
    std::size_t entry = 0;
    for (std::size_t i = 0; i < names.size(); i += 2, ++entry) {
        if (names[i] != "SNMPIPAddress" || values[i].size() > kAddressMax)
            return ERR_INVALID_PARAMETER;
        uint32_t allowed = 0;
        if (names[i + 1] != "isAccessAllowed" || !readAccessFlag(values[i + 1].c_str(), allowed))
            return ERR_INVALID_PARAMETER;
        fillAddress(array[entry].SNMPIPAddress, values[i]);
        array[entry].isAccessAllowed = allowed;
    }
    return 0;
}

int buildDNSInfo(std::vector<std::string> const &names, std::vector<std::string> const &values, AttributeValue &out)
{
    // The item count is an upper limit for the servers, since the domain name is counted too. No
    // items at all leave the record without a list.
    DNSInfo_t *record = out.dns(names.size());
    bool domainSeen = false;
    std::size_t server = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "DomainName") {
            // A second domain name is refused, even if it repeats the first.
            if (domainSeen || values[i].size() > kStringMax)
                return ERR_INVALID_PARAMETER;
            fillString(record->DomainName, values[i]);
            domainSeen = true;
        } else if (names[i] == "NameServerAddr") {
            // Server addresses are packed in order of appearance, wherever the domain name stands
            // among them. Items with any other name are passed over without an error.
            if (values[i].size() > kAddressMax)
                return ERR_INVALID_PARAMETER;
            fillAddress(record->NameServerAddrSet[server++], values[i]);
        }
    }
    return 0;
}

int buildFTPCoreFiles(std::vector<std::string> const &names, std::vector<std::string> const &values,
                      AttributeValue &out)
{
    // Address and login name are required, and at least one of the three remaining items must
    // follow them.
    if (names.size() < 3 || names.size() > 5)
        return ERR_INVALID_PARAMETER;
    SwitchCoreFilesFTP *record = out.ftp();
    // The step records how far the fixed order has come, and an item is taken only at a step that
    // allows it. Address, LoginName, CoreFileDirectory runs 0, 1, 2, 5 and passes. A repeated or
    // late item finds the step already moved on and is refused.
    int step = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string const &name = names[i];
        std::string const &value = values[i];
        if (name == "FTPServerAddress" && step == 0 && value.size() <= kAddressMax) {
            fillAddress(record->FTPServerAddress, value);
            step = 1;
        } else if (name == "LoginName" && step == 1 && value.size() <= kItemTextMax) {
            fillString(record->LoginName, value);
            step = 2;
        } else if (name == "LoginPassword" && step == 2 && value.size() <= kItemTextMax) {
            fillString(record->LoginPassword, value);
            step = 3;
        } else if (name == "RemoteDir" && (step == 2 || step == 3) && value.size() <= kItemTextMax) {
            fillString(record->RemoteDir, value);
            step = 4;
        } else if (name == "CoreFileDirectory" && step >= 2 && step <= 4 && value.size() <= kItemTextMax) {
            fillString(record->CoreFileDirectory, value);
            step = 5;
        } else {
            return ERR_INVALID_PARAMETER;
        }
    }
    return 0;
}

// An empty item list succeeds with an array that holds the end entry alone.
int buildDirectorySet(std::vector<std::string> const &names, std::vector<std::string> const &values,
                      AttributeValue &out)
{
    String_t *array = out.directories(names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "Directory" || values[i].size() > kItemTextMax)
            return ERR_INVALID_PARAMETER;
        fillString(array[i], values[i]);
    }
    return 0;
}

// ---------------------------------------------------------------- numbers

bool readRequestNumber(char const *text, uint32_t &number)
{
    if (text == nullptr)
        return false;
    bool hex = false;
    // The first pass only checks characters, over the whole text, so "12a" is refused although the
    // digits before the "a" could be read.
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        char const c = text[i];
        if ((c >= '0' && c <= '9') || isWhite(c))
            continue;
        // The prefix must open the text: in " 0x10" the "x" is the third character and is refused.
        if ((c == 'x' || c == 'X') && i == 1 && text[0] == '0') {
            hex = true;
            continue;
        }
        return false;
    }
    char const *p = text;
    unsigned const base = hex ? 16 : 10;
    if (hex) {
        p += 2;  // "%x" takes the prefix, then digits only
    } else {
        while (isWhite(*p))
            ++p;
    }
    // Reading stops at the first character that is no digit, so "12 34" gives 12, and an empty or
    // blank text gives 0. "0x10" gives 16.
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * base + static_cast<unsigned>(*p - '0');
        if (value > 0xFFFFFFFFull)
            return false;
    }
    number = static_cast<uint32_t>(value);
    return true;
}

// ---------------------------------------------------------------- conversion

namespace {

typedef int (*Builder)(std::vector<std::string> const &, std::vector<std::string> const &, AttributeValue &);

// An absent value is refused before the split. The builder runs only on lists of equal length,
// which lets it index values by the position of a name.
int composite(std::string const *value, Builder build, AttributeValue &out)
{
    std::vector<std::string> names, values;
    if (value == nullptr || !split(*value, names, values))
        return ERR_INVALID_PARAMETER;
    return build(names, values, out);
}

int number32(std::string const *value, AttributeValue &out)
{
    uint32_t n = 0;
    if (value == nullptr || !readRequestNumber(value->c_str(), n))
        return ERR_INVALID_PARAMETER;
    out.setNumber(n);
    return 0;
}

// A 16-bit number: one beyond 16 bits is refused rather than cut to its low
// bits, which would apply a value the caller never asked for.
bool number16(std::string const *value, uint16_t &n)
{
    // Read at full width first so that the range can be tested: "65535" passes, "65536" is
    // refused.
    uint32_t wide = 0;
    if (value == nullptr || !readRequestNumber(value->c_str(), wide) || wide > 0xFFFF)
        return false;
    n = static_cast<uint16_t>(wide);
    return true;
}

// An absent value is handled differently by each branch: the directory set and plain text accept
// it as a null word, while the on/off and number tags refuse it.
int byTag(AttributeTag tag, std::string const *value, AttributeValue &out)
{
    if (tag == TAG_DIRECTORY_SET) {
        if (value == nullptr) {
            out.setText(nullptr);
            return 0;
        }
        return composite(value, buildDirectorySet, out);
    }
    if (among(tag, kOnOffTags)) {
        if (value == nullptr || (*value != "1" && *value != "0"))
            return ERR_INVALID_PARAMETER;
        out.short16(*value == "1" ? 1 : 0);
        return 0;
    }
    if (among(tag, kNumberTags))
        return number32(value, out);
    // Tags in none of the lists pass their text on unchanged and unchecked.
    out.setText(value);
    return 0;
}

}  // namespace

// The row's trait decides whether the value type or the tag selects the conversion. Use out.word()
// only after a result of 0.
int convertAttributeValue(AttributeDictionaryEntry const &row, std::string const *value, AttributeValue &out)
{
    if ((row.traits & ATTR_TRAIT_CONVERT_BY_TYPE) == 0)
        return byTag(row.tag, value, out);
    switch (row.valueType) {
    case VT_SHORT: {
        uint16_t n = 0;
        if (!number16(value, n))
            return ERR_INVALID_PARAMETER;
        // The number itself is the word here, whereas VT_ACTION below passes the address of a
        // 16-bit number kept in out.
        out.setNumber(n);
        return 0;
    }
    case VT_LONG:
    case VT_ULONG:
        return number32(value, out);
    case VT_ACTION: {
        uint16_t n = 0;
        if (!number16(value, n))
            return ERR_INVALID_PARAMETER;
        out.short16(n);
        return 0;
    }
    case VT_TEXT:
    case VT_OID:
    case VT_IPV4:
        out.setText(value);
        return 0;
    case VT_STRING:
        if (value != nullptr && value->size() > kStringMax)
            return ERR_INVALID_PARAMETER;
        // An absent value becomes an empty String_t record, not a null word as for the text types
        // above.
        out.string(value != nullptr ? *value : std::string());
        return 0;
    case VT_DNS:
        return composite(value, buildDNSInfo, out);
    case VT_FTP:
        return composite(value, buildFTPCoreFiles, out);
    case VT_COMMUNITIES:
        return composite(value, buildCommunityInfoSet, out);
    case VT_ACCESSES:
        return composite(value, buildAccessInfoSet, out);
    default:
        // A type without a case here is converted by tag, just like a row without the trait.
        return byTag(row.tag, value, out);
    }
}

}  // namespace teq
