// Pieces every element writer of XMLBuilder shares: the opening of an
// element with its head attributes, single references, fixed text fields,
// and the forming of an element whole or not at all.
#ifndef TEQLITE_XMLELEMENTTEXT_H
#define TEQLITE_XMLELEMENTTEXT_H

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "teqlite/XMLBuilder.h"

namespace teq {

// The source path the element writers trace under.
extern char const *const kBuilderSource;

// A fixed text field, read up to its NUL, at most size bytes.
inline std::string fieldText(char const *field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A reference element as written into a text: "<name OID=\"oid\"" is
// [begin, keyEnd), the element with its line feed [begin, end).
struct ReferenceSpan {
    char const *name;
    std::size_t nameLength;
    std::size_t begin;
    std::size_t keyEnd;
    std::size_t end;
};

// Told of each reference element the writers emit into one text, in text
// order, while it is installed on the thread for that text (the nested
// listing does). References written into any other text are not told. The
// listener may change the text from the reference on before the writer goes
// on: the writer appends after whatever the text then ends with.
class ReferenceListener {
public:
    std::string *text = nullptr;  // the text listened to
    // The reference element of that name (nameLength bytes) was just
    // written at [begin, end of text).
    virtual void referenceWritten(std::string &text, std::size_t begin, char const *name,
                                  std::size_t nameLength) = 0;
    // What a writer does with the reference of that name to oid it is about
    // to write at the end of text (enc: its attribute names are encoded).
    enum class Before {
        Tell,   // write it, then tell referenceWritten
        Write,  // write it and tell nothing
        Placed  // the listener has written something in its place
    };
    virtual Before beforeReference(std::string & /*text*/, char const * /*name*/, std::size_t /*nameLength*/,
                                   OID_t const & /*oid*/, bool /*enc*/)
    {
        return Before::Tell;
    }
    // The writer will soon write references of that name to the OIDs of
    // coming (a run ended by an empty OID), the first of them next: a hint,
    // that the listener may ready what it will need then.
    virtual void comingReferences(char const * /*name*/, std::size_t /*nameLength*/, OID_t const * /*coming*/,
                                  bool /*enc*/)
    {
    }
    // Whether references of that name are to be told at all; asked once for
    // a run of references of one name (a set), so that a listener that wants
    // few names costs the others next to nothing.
    virtual bool listensFor(char const * /*name*/, std::size_t /*nameLength*/) const { return true; }

protected:
    ReferenceListener() = default;
    ~ReferenceListener() = default;
    ReferenceListener(ReferenceListener const &) = delete;
    ReferenceListener &operator=(ReferenceListener const &) = delete;
};

// The listener of the calling thread, or null. Installed and removed by its
// user around the writers it listens to.
ReferenceListener *&threadReferenceListener();

// The listener of the calling thread when it listens to out and to
// references of that name, else null: a writer of references asks it before
// each (beforeReference) and tells it of those it writes when it asks to be
// told (referenceWritten).
ReferenceListener *referenceListenerFor(std::string const &out, char const *name, std::size_t nameLength);

// The span of the reference element of that name (nameLength bytes) written
// at [begin, end of text); false when its identifier attribute is written
// encoded, which makes it no reference.
bool referenceSpan(std::string const &text, std::size_t begin, char const *name, std::size_t nameLength,
                   ReferenceSpan &span);

// "<name " identifier-attributes " />\n"
template <std::size_t N>
inline void singleReference(char const (&name)[N], OID_t const &oid, std::string &out, bool enc)
{
    ReferenceListener *const listener = referenceListenerFor(out, name, N - 1);
    ReferenceListener::Before const before =
        listener == nullptr ? ReferenceListener::Before::Write : listener->beforeReference(out, name, N - 1, oid, enc);
    if (before == ReferenceListener::Before::Placed)
        return;
    std::size_t const begin = out.size();
    out += '<';
    out.append(name, N - 1);
    out += ' ';
    XMLBuilder::FormXML_OID(&oid, out, enc);
    out.append(" />\n", 4);
    if (before == ReferenceListener::Before::Tell)
        listener->referenceWritten(out, begin, name, N - 1);
}

// "<name " and the head attributes of the record.
inline void openElement(char const *name, void const *record, std::string &out, bool enc)
{
    out += '<';
    out += name;
    out += ' ';
    XMLBuilder::FormXML_Generic(static_cast<ObjTypeGeneric const *>(record), out, enc);
}

// Runs form, which appends an element to out, and takes back what it
// appended unless it succeeded (0): an element is written whole or not at
// all. Memory running out while the element is formed gives -2
// (ERR_NO_MEMORY).
template <class Form>
int formWhole(std::string &out, Form form)
{
    std::size_t const mark = out.size();
    try {
        int const rc = form(out);
        if (rc != 0)
            out.resize(mark);
        return rc;
    } catch (std::bad_alloc const &) {
        out.resize(mark);
        return -2;
    }
}

// Working memory for a long text of the element (its length and 257 bytes):
// false when it cannot be had, also when the allocation-failure hook says so.
bool longTextMemory(char const *element, std::size_t length, std::string &memory);

// A long-text attribute (name="escaped text" ) formed in working memory
// sized to the text and appended to element; absentForm is appended instead
// for an absent text. -2 when no working memory can be had, else 0.
int appendLongText(std::string &element, char const *elementName, char const *text, char const *name, bool enc,
                   char const *absentForm);

}  // namespace teq

#endif
