#include "teqlite/TraceMask.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace teq {

namespace {

char const kMask[] = "****";

struct Range {
    std::size_t begin;
    std::size_t end;
};

struct Attribute {
    std::string name;
    Range value;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    unsigned char const u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string const &text, char const *word)
{
    std::size_t const n = std::strlen(word);
    if (text.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (lower(text[i]) != lower(word[i]))
            return false;
    }
    return true;
}

bool endsWithPassword(std::string const &text)
{
    static char const kWord[] = "password";
    std::size_t const n = sizeof kWord - 1;
    return text.size() >= n && equalsNoCase(text.substr(text.size() - n), kWord);
}

// The character a reference ("amp", "#119", "#x77": the text between "&"
// and ";") stands for; false for one the scan cannot resolve (an entity of
// the request's own document type). Characters beyond ASCII, which no name
// or key worth masking holds, read as 127.
bool referenceChar(std::string const &ref, char &out)
{
    if (ref == "amp") out = '&';
    else if (ref == "lt") out = '<';
    else if (ref == "gt") out = '>';
    else if (ref == "quot") out = '"';
    else if (ref == "apos") out = '\'';
    else if (ref.size() > 1 && ref[0] == '#') {
        bool const hex = ref[1] == 'x';
        std::string const digits = ref.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 6)
            return false;
        unsigned long value = 0;
        for (char d : digits) {
            int v;
            if (d >= '0' && d <= '9') v = d - '0';
            else if (hex && lower(d) >= 'a' && lower(d) <= 'f') v = lower(d) - 'a' + 10;
            else return false;
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        out = value < 0x80 ? static_cast<char>(value) : '\x7f';
    } else {
        return false;
    }
    return true;
}

// The value of a name attribute as the parser would read it: character
// references and the predefined entities resolved, surrounding blanks
// dropped. False when it holds a reference the scan cannot resolve (an entity
// of the request's own document type): such a name is treated as secret.
bool decodedName(std::string const &raw, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        std::size_t const semi = raw.find(';', i);
        char c;
        if (semi == std::string::npos || !referenceChar(raw.substr(i + 1, semi - i - 1), c))
            return false;
        out += c;
        i = semi;
    }
    std::size_t b = 0, e = out.size();
    while (b < e && isSpace(out[b])) ++b;
    while (e > b && isSpace(out[e - 1])) --e;
    out = out.substr(b, e - b);
    return true;
}

bool secretSetterName(std::string const &raw)
{
    std::string name;
    if (!decodedName(raw, name))
        return true;
    return endsWithPassword(name) || name == "FTPCoreFiles" || name == "CommunityInfoSet";
}

// An attribute or element name, as written (references included), that
// names a secret once decoded; one that cannot be decoded counts as secret.
bool secretName(std::string const &raw)
{
    std::string name;
    return !decodedName(raw, name) || endsWithPassword(name);
}

// A name, as written, that reads as the word once decoded.
bool namesWord(std::string const &raw, char const *word)
{
    std::string name;
    return decodedName(raw, name) && equalsNoCase(name, word);
}

class Scanner {
public:
    explicit Scanner(std::string const &text) : m_text(text) {}

    std::vector<Range> secrets()
    {
        std::size_t i = 0;
        while ((i = m_text.find('<', i)) != std::string::npos) {
            if (i + 1 < m_text.size() && isNameStart(m_text[i + 1]))
                i = scanTag(i + 1);
            else if (m_text.compare(i, 9, "<!DOCTYPE") == 0)
                i = maskInternalSubset(i + 9);
            else
                ++i;
        }
        return m_ranges;
    }

private:
    // The end of a name at pos, references ("&#119;", "&amp;") taken into it
    // as the parser would read them into the name.
    std::size_t nameEnd(std::size_t pos) const
    {
        while (pos < m_text.size()) {
            if (isNameChar(m_text[pos])) {
                ++pos;
                continue;
            }
            if (m_text[pos] != '&')
                break;
            std::size_t ref = pos + 1;
            while (ref < m_text.size() && ref - pos <= 12 && (isNameChar(m_text[ref]) || m_text[ref] == '#'))
                ++ref;
            if (ref >= m_text.size() || m_text[ref] != ';' || ref == pos + 1)
                break;
            pos = ref + 1;
        }
        return pos;
    }

    // A document type's internal subset (declarations, defaults of
    // attributes, entity texts) is masked whole: any of it may carry a
    // secret into the request. Answers where scanning goes on.
    std::size_t maskInternalSubset(std::size_t pos)
    {
        char quote = 0;
        std::size_t open = std::string::npos;
        for (; pos < m_text.size(); ++pos) {
            char const c = m_text[pos];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (open == std::string::npos && c == '[') {
                open = pos + 1;
            } else if (open == std::string::npos && c == '>') {
                return pos + 1;   // no internal subset
            } else if (open != std::string::npos && c == ']') {
                add({open, pos});
                return pos + 1;
            }
        }
        if (open != std::string::npos)
            add({open, m_text.size()});
        return m_text.size();
    }

    // Reads a start tag from the name at pos; answers where scanning goes on.
    // Inside a configuration text (nested) a ConfigData element is read as
    // any other child; open tells whether the tag left an element open.
    std::size_t scanTag(std::size_t pos, bool nested = false, bool *open = nullptr)
    {
        std::size_t const nameBegin = pos;
        pos = nameEnd(pos);
        std::string const tagName = m_text.substr(nameBegin, pos - nameBegin);
        std::vector<Attribute> attributes;
        bool closed = false;   // the tag ended with ">"
        bool empty = false;    // ... with "/>"
        while (pos < m_text.size()) {
            while (pos < m_text.size() && isSpace(m_text[pos]))
                ++pos;
            if (pos >= m_text.size())
                break;
            char const c = m_text[pos];
            if (c == '>') {
                closed = true;
                ++pos;
                break;
            }
            if (c == '/' && pos + 1 < m_text.size() && m_text[pos + 1] == '>') {
                closed = empty = true;
                pos += 2;
                break;
            }
            if (!isNameStart(c))
                break;
            std::size_t const attrBegin = pos;
            pos = nameEnd(pos);
            Attribute attr;
            attr.name = m_text.substr(attrBegin, pos - attrBegin);
            std::size_t look = pos;
            while (look < m_text.size() && isSpace(m_text[look]))
                ++look;
            if (look >= m_text.size() || m_text[look] != '=')
                continue;   // a name without a value
            ++look;
            while (look < m_text.size() && isSpace(m_text[look]))
                ++look;
            if (look < m_text.size() && (m_text[look] == '"' || m_text[look] == '\'')) {
                std::size_t const end = m_text.find(m_text[look], look + 1);
                attr.value = {look + 1, end == std::string::npos ? m_text.size() : end};
                pos = end == std::string::npos ? m_text.size() : end + 1;
            } else {
                // Unquoted (not XML, but masked all the same).
                std::size_t end = look;
                while (end < m_text.size() && !isSpace(m_text[end]) && m_text[end] != '>' && m_text[end] != '<')
                    ++end;
                attr.value = {look, end};
                pos = end;
            }
            attributes.push_back(attr);
        }

        bool setterOfSecret = false;
        for (Attribute const &a : attributes) {
            if (secretName(a.name))
                add(a.value);
            if (namesWord(a.name, "name") &&
                secretSetterName(m_text.substr(a.value.begin, a.value.end - a.value.begin)))
                setterOfSecret = true;
        }
        if (setterOfSecret) {
            for (Attribute const &a : attributes) {
                if (namesWord(a.name, "value"))
                    add(a.value);
            }
        }
        if (open != nullptr)
            *open = closed && !empty;
        if (closed && !empty && secretName(tagName))
            pos = maskContent(pos);
        else if (closed && !empty && !nested && namesWord(tagName, "ConfigData"))
            pos = maskConfigLines(pos);
        return pos;
    }

    // A configuration text as one reading of it sees it: its characters in
    // order, each with the raw range it stands for (a reference as a whole).
    struct Reading {
        std::string text;
        std::vector<Range> origin;
        void append(char c, Range raw)
        {
            text += c;
            origin.push_back(raw);
        }
    };

    // The content of a ConfigData element, up to its end tag. The download
    // joins every CDATA section directly in the element, whatever stands
    // between them (comments, processing instructions, child elements,
    // text), so a line may run over several sections and its key may be
    // split between them. Two readings are masked: that one, and one of all
    // the content, sections and text (its references resolved) at any depth
    // alike, so that a secret line is masked however its pieces are spread.
    // Answers where scanning goes on.
    std::size_t maskConfigLines(std::size_t pos)
    {
        static char const kCData[] = "<![CDATA[";
        Reading download, all;
        int depth = 0;
        while (pos < m_text.size()) {
            if (m_text.compare(pos, sizeof kCData - 1, kCData) == 0) {
                std::size_t const begin = pos + sizeof kCData - 1;
                std::size_t end = m_text.find("]]>", begin);
                end = end == std::string::npos ? m_text.size() : end;
                for (std::size_t k = begin; k < end; ++k) {
                    if (depth == 0)
                        download.append(m_text[k], {k, k + 1});
                    all.append(m_text[k], {k, k + 1});
                }
                pos = end == m_text.size() ? end : end + 3;
            } else if (m_text.compare(pos, 4, "<!--") == 0) {
                pos = skipPast(pos + 4, "-->");
            } else if (m_text.compare(pos, 2, "<?") == 0) {
                pos = skipPast(pos + 2, "?>");
            } else if (m_text.compare(pos, 2, "</") == 0) {
                if (depth == 0)
                    break;   // the element's end
                --depth;
                pos = skipPast(pos + 2, ">");
            } else if (m_text[pos] == '<' && pos + 1 < m_text.size() && isNameStart(m_text[pos + 1])) {
                bool open = false;
                pos = scanTag(pos + 1, true, &open);
                if (open)
                    ++depth;
            } else if (m_text[pos] == '<') {
                all.append('<', {pos, pos + 1});
                ++pos;
            } else {
                pos = appendDecoded(all, pos);
            }
        }
        maskSecretLines(download);
        maskSecretLines(all);
        return pos;
    }

    // The position after the next occurrence of end, or the text's end.
    std::size_t skipPast(std::size_t pos, char const *end) const
    {
        std::size_t const at = m_text.find(end, pos);
        return at == std::string::npos ? m_text.size() : at + std::strlen(end);
    }

    // One character of text content at pos as the parser reads it into the
    // reading: a reference it can resolve as its character (a character
    // beyond ASCII, or an entity it cannot resolve, as a stand-in that is
    // neither a line end nor a colon). Answers the position after it.
    std::size_t appendDecoded(Reading &reading, std::size_t pos)
    {
        if (m_text[pos] != '&') {
            reading.append(m_text[pos], {pos, pos + 1});
            return pos + 1;
        }
        std::size_t const semi = m_text.find(';', pos);
        if (semi == std::string::npos || semi - pos > 12) {
            reading.append('&', {pos, pos + 1});
            return pos + 1;
        }
        char c;
        if (!referenceChar(m_text.substr(pos + 1, semi - pos - 1), c))
            c = '\x7f';
        reading.append(c, {pos, semi + 1});
        return semi + 1;
    }

    // The value of every "key:value" line of the reading whose key (leading
    // blanks and colons passed over) names a password or an SNMP community:
    // a community string is a credential as a password is.
    void maskSecretLines(Reading const &reading)
    {
        std::string const &text = reading.text;
        std::size_t begin = 0;
        while (begin < text.size()) {
            std::size_t lineEnd = text.find('\n', begin);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
            std::size_t keyBegin = begin;
            while (keyBegin < lineEnd && (isSpace(text[keyBegin]) || text[keyBegin] == ':'))
                ++keyBegin;
            std::size_t const colon = text.find(':', keyBegin);
            if (colon != std::string::npos && colon < lineEnd && secretKey(text.substr(keyBegin, colon - keyBegin))) {
                std::size_t valueEnd = lineEnd;
                if (valueEnd > colon + 1 && text[valueEnd - 1] == '\r')
                    --valueEnd;
                // The value's characters, as runs of adjacent raw text.
                Range run{0, 0};
                for (std::size_t k = colon + 1; k < valueEnd; ++k) {
                    Range const r = reading.origin[k];
                    if (run.end > run.begin && r.begin == run.end) {
                        run.end = r.end;
                        continue;
                    }
                    add(run);
                    run = r;
                }
                add(run);
            }
            begin = lineEnd + 1;
        }
    }

    static bool secretKey(std::string const &key)
    {
        std::string folded;
        for (char c : key)
            folded += lower(c);
        return folded.find("password") != std::string::npos || folded.find("community") != std::string::npos;
    }

    // The text of a secret element: up to the next tag, or a whole CDATA section.
    std::size_t maskContent(std::size_t pos)
    {
        static char const kCData[] = "<![CDATA[";
        if (m_text.compare(pos, sizeof kCData - 1, kCData) == 0) {
            std::size_t const begin = pos + sizeof kCData - 1;
            std::size_t end = m_text.find("]]>", begin);
            end = end == std::string::npos ? m_text.size() : end;
            add({begin, end});
            return end;
        }
        std::size_t end = m_text.find('<', pos);
        end = end == std::string::npos ? m_text.size() : end;
        add({pos, end});
        return end;
    }

    void add(Range r)
    {
        if (r.end > r.begin)
            m_ranges.push_back(r);
    }

    std::string const &m_text;
    std::vector<Range> m_ranges;
};

}  // namespace

std::string maskSecrets(std::string const &request)
{
    std::vector<Range> ranges = Scanner(request).secrets();
    std::sort(ranges.begin(), ranges.end(), [](Range const &a, Range const &b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(request.size());
    std::size_t at = 0;
    bool masked = false;
    for (Range const &r : ranges) {
        if (masked && r.begin <= at) {
            at = std::max(at, r.end);   // overlaps or adjoins the range masked before: masked with it
            continue;
        }
        masked = true;
        out.append(request, at, r.begin - at);
        out += kMask;
        at = r.end;
    }
    out.append(request, at, std::string::npos);
    return out;
}

}  // namespace teq
