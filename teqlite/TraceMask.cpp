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
        if (semi == std::string::npos)
            return false;
        std::string const ref = raw.substr(i + 1, semi - i - 1);
        i = semi;
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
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
            // Names worth masking are ASCII; anything else cannot match.
            out += value < 0x80 ? static_cast<char>(value) : '\x7f';
        } else {
            return false;
        }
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
    std::size_t scanTag(std::size_t pos)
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
        if (closed && !empty && secretName(tagName))
            pos = maskContent(pos);
        else if (closed && !empty && namesWord(tagName, "ConfigData"))
            pos = maskConfigLines(pos);
        return pos;
    }

    // The lines of a configuration text ("key:value") whose key ends in
    // "password": their values, in plain text and CDATA sections alike, up
    // to the element's end.
    std::size_t maskConfigLines(std::size_t pos)
    {
        static char const kCData[] = "<![CDATA[";
        while (pos < m_text.size()) {
            std::size_t begin = pos, end;
            bool cdata = false;
            if (m_text.compare(pos, sizeof kCData - 1, kCData) == 0) {
                begin = pos + sizeof kCData - 1;
                end = m_text.find("]]>", begin);
                end = end == std::string::npos ? m_text.size() : end;
                pos = end == m_text.size() ? end : end + 3;
                cdata = true;
            } else if (m_text[pos] == '<') {
                return pos;   // the element's end, or a tag inside it
            } else {
                end = m_text.find('<', pos);
                end = end == std::string::npos ? m_text.size() : end;
                pos = end;
            }
            maskSecretLines(begin, end, cdata);
        }
        return pos;
    }

    void maskSecretLines(std::size_t begin, std::size_t end, bool cdata)
    {
        while (begin < end) {
            std::size_t lineEnd = m_text.find('\n', begin);
            if (lineEnd == std::string::npos || lineEnd > end)
                lineEnd = end;
            std::size_t const colon = m_text.find(':', begin);
            if (colon != std::string::npos && colon < lineEnd) {
                std::string const key = m_text.substr(begin, colon - begin);
                bool const secret = cdata ? endsWithPassword(trimmed(key)) : secretName(trimmed(key));
                std::size_t valueEnd = lineEnd;
                if (valueEnd > colon + 1 && m_text[valueEnd - 1] == '\r')
                    --valueEnd;
                if (secret)
                    add({colon + 1, valueEnd});
            }
            begin = lineEnd + 1;
        }
    }

    static std::string trimmed(std::string const &text)
    {
        std::size_t b = 0, e = text.size();
        while (b < e && isSpace(text[b])) ++b;
        while (e > b && isSpace(text[e - 1])) --e;
        return text.substr(b, e - b);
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
    for (Range const &r : ranges) {
        if (r.begin < at)
            continue;   // already inside an earlier range
        out.append(request, at, r.begin - at);
        out += kMask;
        at = r.end;
    }
    out.append(request, at, std::string::npos);
    return out;
}

}  // namespace teq
