// Fuzz target: the attribute container, driven by a sequence of operations
// read from the input (stores of every type, reads, sets, vectors, cursor
// walks over vectors that change meanwhile, XML dumps). Keys come from a
// small table of the library's own names; every value comes from the input,
// as values from switches do. Each dump must be well-formed XML whatever the
// values hold.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "foundation/sdd.h"

namespace {

// The trap ends the process at the operation that broke a rule, so the fuzzer keeps the input that
// led there.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Hands out the input front to back and never reads past its end. The position never exceeds the
// size. Once the bytes run out, byte() keeps giving 0, so an operation cut short still finishes,
// with zeros for what it lacks.
class Input {
public:
    Input(uint8_t const *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_pos < m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // The first byte read ends up highest: the bytes 1 and 2 give 258 for number(2). If only the
    // byte 1 is left, the missing one counts as 0 and the result is 256.
    uint64_t number(int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::string text()
    {
        // One length byte, so a text has at most 255 bytes. A length beyond what is left is cut
        // down to the rest; the subtraction cannot wrap because m_pos stays at or below m_size.
        // The text may hold NULs and any other byte.
        size_t n = byte();
        if (n > m_size - m_pos)
            n = m_size - m_pos;
        std::string t(reinterpret_cast<char const *>(m_data) + m_pos, n);
        m_pos += n;
        return t;
    }

private:
    uint8_t const *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

char const *const kAttrs[] = {"ObjType", "OID", "WWN", "Name", "Count", "Ratio", "Raw", "Ptr", "fabVersion",
                              "EnumMemberType"};
char const *const kSets[] = {"setPorts", "setProxy", "setParent", "setManagementAddrSet"};
char const *const kVecs[] = {"vecMembers", "vecPorts"};

template <size_t N>
std::string pick(char const *const (&names)[N], Input &in)
{
    // The remainder keeps the index inside the table whatever the byte is: 23 with the ten names
    // of kAttrs gives index 3, "Name".
    return names[in.byte() % N];
}

// The cast is needed because isalnum is undefined for negative values, which a plain char from
// 0x80 up can have.
bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The dump's grammar: "<Name attr="value" ... >\n", "<Name attr="value" />\n"
// and "</Name>\n", elements properly nested; values without '<', '"' or
// control characters, and '&' only as one of the references the dump writes.
bool wellFormed(std::string const &x)
{
    static char const *const kRefs[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#9;", "&#10;", "&#13;"};
    // Names of the elements opened and not yet closed, innermost last. A closing tag must match
    // the last one, which is what enforces the nesting.
    std::vector<std::string> open;
    size_t i = 0;
    while (i < x.size()) {
        // From here on i never passes x.size(), which the compare calls below rely on: they accept
        // a start equal to the size but throw beyond it.
        if (x[i++] != '<')
            return false;
        bool closing = i < x.size() && x[i] == '/';
        if (closing)
            ++i;
        size_t n0 = i;
        while (i < x.size() && nameChar(x[i]))
            ++i;
        if (i == n0)
            return false;
        std::string name = x.substr(n0, i - n0);
        if (closing) {
            if (open.empty() || open.back() != name || x.compare(i, 2, ">\n") != 0)
                return false;
            open.pop_back();
            i += 2;
            continue;
        }
        // Each round takes one blank, then either an end of the tag or one attribute. The blank is
        // therefore required even without attributes: "<a >" passes, "<a>" does not.
        for (;;) {
            if (i >= x.size() || x[i++] != ' ')
                return false;
            if (x.compare(i, 2, ">\n") == 0) {
                open.push_back(name);
                i += 2;
                break;
            }
            // An element that closes itself is not pushed, as no closing tag follows it.
            if (x.compare(i, 3, "/>\n") == 0) {
                i += 3;
                break;
            }
            size_t a0 = i;
            while (i < x.size() && nameChar(x[i]))
                ++i;
            if (i == a0 || x.compare(i, 2, "=\"") != 0)
                return false;
            i += 2;
            while (i < x.size() && x[i] != '"') {
                unsigned char c = static_cast<unsigned char>(x[i]);
                // Bytes from 0x80 up pass, so the character encoding of a value is not judged
                // here.
                if (c < 0x20 || c == '<')
                    return false;
                if (c == '&') {
                    bool known = false;
                    // No reference in the table is the beginning of another, so the order of the
                    // search does not matter.
                    for (char const *r : kRefs)
                        if (x.compare(i, std::strlen(r), r) == 0) {
                            i += std::strlen(r);
                            known = true;
                            break;
                        }
                    if (!known)
                        return false;
                    continue;
                }
                ++i;
            }
            // The text ended inside a value, before its closing quote.
            if (i >= x.size())
                return false;
            ++i;   // the closing quote
        }
    }
    // Elements left open fail; an empty text passes.
    return open.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    Input in(data, size);
    sdd box;
    sdd other;
    other.add("OID", std::string("00011000006069123456"));
    // Static, so the address stored by case 10 stays valid for as long as the program runs.
    static int target;
    // Neither cursor is tied to a vector: cases 21 and 22 each pick the vector anew, so a cursor
    // started on one may be advanced on the other, or after entries were deleted.
    sdd::VecIterator cursors[2] = {0, 0};
    // Each operation takes at least one byte, and the limit of 400 bounds the time a long input
    // can cost.
    for (int op = 0; op < 400 && in.more(); ++op) {
        switch (in.byte() % 28) {
        // The key is read into a local before the value. As two arguments of one call they could
        // be read in either order, and the same input would mean different operations under
        // different compilers.
        case 0: { std::string k = pick(kAttrs, in); box.add(k, in.text()); break; }
        case 1: { std::string k = pick(kAttrs, in); std::string v = in.text(); box.add(k, v.c_str()); break; }
        case 2: {
            std::string k = pick(kAttrs, in);
            __wwn w;
            for (auto &b : w.bytes)
                b = in.byte();
            box.add(k, w);
            break;
        }
        case 3: {
            std::string k = pick(kAttrs, in);
            std::string v = in.text() + in.text();
            // The length passed is the real one less 0 to 3, so it never exceeds the data but can
            // be zero or negative: two bytes of data and a following byte of 7 give 2 - 3 = -1.
            box.add(k, v.data(), static_cast<int>(v.size()) - static_cast<int>(in.byte() % 4));
            break;
        }
        case 4: { std::string k = pick(kAttrs, in); box.add(k, static_cast<unsigned short>(in.number(2))); break; }
        case 5: { std::string k = pick(kAttrs, in); box.add(k, static_cast<short>(in.number(2))); break; }
        case 6: { std::string k = pick(kAttrs, in); box.add(k, static_cast<uint32_t>(in.number(4))); break; }
        case 7: { std::string k = pick(kAttrs, in); box.add(k, static_cast<unsigned long>(in.number(8))); break; }
        case 8: { std::string k = pick(kAttrs, in); box.add(k, static_cast<unsigned long long>(in.number(8))); break; }
        case 9: {
            std::string k = pick(kAttrs, in);
            uint64_t bits = in.number(8);
            double d;
            // Copying the bits rather than converting the number lets infinities and NaNs come up
            // as well.
            std::memcpy(&d, &bits, sizeof d);
            box.add(k, d);
            break;
        }
        case 10: { std::string k = pick(kAttrs, in); box.add(k, static_cast<void *>(&target)); break; }
        case 11: { std::string k = pick(kSets, in); box.addSet(k, in.text()); break; }
        case 12: { std::string k = pick(kSets, in); box.deleteSet(k, in.text()); break; }
        case 13: box.clearSet(pick(kSets, in)); break;
        case 14: box.eraseSet(pick(kSets, in)); break;
        case 15: { std::string k = pick(kVecs, in); box.addVec(k, in.text()); break; }
        case 16: { std::string k = pick(kVecs, in); box.deleteVec(k, in.text()); break; }
        case 17: box.clearVec(pick(kVecs, in)); break;
        case 18: {
            std::string k = pick(kAttrs, in);
            unsigned short us;
            short s;
            uint32_t u;
            unsigned long ul;
            unsigned long long ull;
            double d;
            void *p;
            std::string t;
            char buffer[256];
            int count = 0;
            // The key is read as every type in turn, whatever type it was last stored with, or if
            // it was never stored.
            box.exists(k);
            box.get(k);
            box.get(k, &us);
            box.get(k, &s);
            box.get(k, &u);
            box.get(k, &ul);
            box.get(k, &ull);
            box.get(k, &d);
            box.get(k, &p);
            box.get(k, t);
            // The count is judged only when the read succeeds, and must not exceed the 256 bytes
            // of the buffer.
            if (box.get(k, buffer, &count))
                check(count >= 0 && count <= 256);
            box.record(k);
            break;
        }
        case 19: {
            std::string k = pick(kSets, in);
            std::string m = in.text();
            int index = -1;
            box.setExists(k);
            box.setExists(k, m);
            int n = box.setSize(k);
            // Nothing changes the set between setSize and here, so an index that was found must
            // lie below n.
            if (box.getIndex(k, m, &index))
                check(index >= 0 && index < n);
            std::string first;
            box.setNext(k, first);
            std::list<std::string> l;
            std::vector<std::string> v;
            // The list and the vector reading must both agree with setSize; the vector is read
            // only if the list reading succeeded.
            if (box.setGetAll(k, l) && box.setGetAll(k, v))
                check(static_cast<int>(l.size()) == n && v.size() == l.size());
            box.setExists(k, &other);
            break;
        }
        case 20: {
            std::string k = pick(kVecs, in);
            std::string e;
            box.vecExists(k);
            box.vecExists(k, in.text());
            box.vecNext(k, e);
            box.vecExists(k, &other);
            break;
        }
        case 21: { int c = in.byte() % 2; box.getIteratorStart(pick(kVecs, in), &cursors[c]); break; }
        case 22: {
            int c = in.byte() % 2;
            std::string e;
            box.vecNext(pick(kVecs, in), e, &cursors[c]);
            break;
        }
        case 23:
        case 24: {
            bool encoded = (in.byte() & 1) != 0;
            std::string out;
            // The operation's position in the sequence, not an input byte, chooses between the two
            // dumps.
            if (op % 2 == 0)
                box.emit_xml(out, encoded);
            else
                box.emit_xml_hierarchy(out, encoded);
            check(wellFormed(out));
            break;
        }
        case 25: box.isValidOID(); break;
        case 26:
            if (in.byte() & 1)
                box.addSet(pick(kSets, in), &other);
            else
                box.addVec(pick(kVecs, in), &other);
            break;
        default:
            if (in.byte() & 1)
                box.deleteSet(pick(kSets, in), &other);
            else
                box.deleteVec(pick(kVecs, in), &other);
            // Set after either deletion, from a byte of its own, so later dumps meet the flag both
            // on and off.
            box.skipNextEmit = in.byte() & 1;
            break;
        }
    }
    // A last dump, so the final state is checked even when the input asked for no dump.
    std::string out;
    box.emit_xml(out, false);
    check(wellFormed(out));
    return 0;
}
