/*
 * Turns parser callbacks and failures passed in by callers into one flag and one bounded text, a
 * new error replacing the text before it.
 */
#include "teqlite/DOMTreeErrorReporter.h"

#include <cstdio>

#include "foundation/UnicodeText.h"

namespace {

// Cuts text to at most max bytes without splitting a UTF-8 sequence.
void cutText(std::string &text, std::size_t max)
{
    if (text.size() <= max)
        return;
    std::size_t end = max;
    // text[end] is the first byte dropped, so a continuation byte there means a split character:
    // one at bytes 509 to 511 with max 511 steps back to 509.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

}  // namespace

void DOMTreeErrorReporter::warning(xercesc::SAXParseException const &) {}

void DOMTreeErrorReporter::error(xercesc::SAXParseException const &e)
{
    report("Error", e);
}

void DOMTreeErrorReporter::fatalError(xercesc::SAXParseException const &e)
{
    report("Fatal error", e);
}

void DOMTreeErrorReporter::resetErrors()
{
    m_sawErrors = false;
}

void DOMTreeErrorReporter::reportFailure(std::string const &message)
{
    m_sawErrors = true;
    m_text = message;
    cutText(m_text, MAX_TEXT);
}

void DOMTreeErrorReporter::report(char const *kind, xercesc::SAXParseException const &e)
{
    m_sawErrors = true;
    // The longest head is 85 characters with two 20-digit numbers, so it fits.
    char head[96];
    std::snprintf(head, sizeof head, "%s in input XML line %llu column %llu error ", kind,
                  static_cast<unsigned long long>(e.getLineNumber()),
                  static_cast<unsigned long long>(e.getColumnNumber()));
    std::string text = head;
    text += utf::utf8FromUtf16(e.getMessage());
    // One byte is kept back so the newline survives the cut within MAX_TEXT.
    cutText(text, MAX_TEXT - 1);
    text += '\n';
    m_text = text;
}
