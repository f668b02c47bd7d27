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

class Scanner {
public:
    explicit Scanner(std::string const &text) : m_text(text) {}

    std::vector<Range> secrets()
    {
        std::size_t i = 0;
        while ((i = m_text.find('<', i)) != std::string::npos) {
            if (i + 1 < m_text.size() && isNameStart(m_text[i + 1]))
                i = scanTag(i + 1);
            else
                ++i;
        }
        return m_ranges;
    }

private:
    // Reads a start tag from the name at pos; answers where scanning goes on.
    std::size_t scanTag(std::size_t pos)
    {
        std::size_t const nameBegin = pos;
        while (pos < m_text.size() && isNameChar(m_text[pos]))
            ++pos;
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
            while (pos < m_text.size() && isNameChar(m_text[pos]))
                ++pos;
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
            if (endsWithPassword(a.name))
                add(a.value);
            if (equalsNoCase(a.name, "name") &&
                secretSetterName(m_text.substr(a.value.begin, a.value.end - a.value.begin)))
                setterOfSecret = true;
        }
        if (setterOfSecret) {
            for (Attribute const &a : attributes) {
                if (equalsNoCase(a.name, "value"))
                    add(a.value);
            }
        }
        if (closed && !empty && endsWithPassword(tagName))
            pos = maskContent(pos);
        return pos;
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
