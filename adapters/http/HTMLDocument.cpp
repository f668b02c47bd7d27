/*
 * Splits the text of a web page into pieces and hands out its lines.
 * HTTPMessageBody::setStringToHTML fills the HTMLDocument it owns, and buildMessageBody joins the
 * pieces again. HTMLBody holds a second text, the work text, with a read position: prepareData and
 * getBodyContent both refill it and set the position back to 0, and HTMLBody::getOneLine moves
 * through it, so one of the two has to run before lines are read. The static line functions of
 * HTTPMessageBody work on the caller's text instead.
 */
#include "adapters/http/HTMLDocument.h"

HTMLHead::HTMLHead() {}
HTMLHead::~HTMLHead() {}
void HTMLHead::resetHead() { m_head.clear(); }
void HTMLHead::appendHead(std::string const &text) { m_head += text; }

HTMLBody::HTMLBody() {}
HTMLBody::~HTMLBody() {}
void HTMLBody::resetBody() { m_body.clear(); }
void HTMLBody::appendBody(std::string const &text) { m_body += text; }
// Text added with appendBody later does not show in the work text until this runs again.
void HTMLBody::prepareData()
{
    m_work = m_body;
    m_workPos = 0;
}

std::string HTMLBody::getOneLine()
{
    if (m_workPos > m_work.size())
        m_workPos = m_work.size();
    std::size_t lf = m_work.find('\n', m_workPos);
    // An unterminated rest, such as "cd" in "ab\ncd", is not handed out and the position stays
    // put. A blank line still comes back as "\n", so an empty result means that no complete line
    // is left.
    if (lf == std::string::npos)
        return std::string();
    std::string line = m_work.substr(m_workPos, lf + 1 - m_workPos);
    m_workPos = lf + 1;
    return line;
}

std::string &HTMLBody::getBodyContent()
{
    // Every complete line but "\r\n" and those that begin with "<", line
    // ends kept; read by position over the body.
    std::string result;
    result.reserve(m_body.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t lf = m_body.find('\n', pos);
        if (lf == std::string::npos)
            break;
        std::size_t length = lf + 1 - pos;
        // "\r\n" is 2 bytes long and starts with '\r', so it is dropped; a lone "\n" is 1 byte
        // long and is kept.
        bool blank = length == 2 && m_body[pos] == '\r';
        if (!blank && m_body[pos] != '<')
            result.append(m_body, pos, length);
        pos = lf + 1;
    }
    // The returned reference is the work text itself: the next prepareData or getBodyContent
    // changes it, and getOneLine now reads the filtered lines.
    m_work.swap(result);
    m_workPos = 0;
    return m_work;
}

HTMLDocument::HTMLDocument() {}
HTMLDocument::~HTMLDocument() {}

std::string HTMLDocument::buildHTMLDocument()
{
    return m_preHead + m_head.getCompleteHead() + m_body.getCompleteBody();
}

HTTPMessageBody::HTTPMessageBody() {}
HTTPMessageBody::~HTTPMessageBody() {}

void HTTPMessageBody::setStringToHTML(std::string const &text)
{
    HTMLHead &head = m_document.getHead();
    HTMLBody &body = m_document.getBody();
    head.resetHead();
    body.resetBody();

    static const std::string headOpen = "<HEAD>", headClose = "</HEAD>";
    static const std::string bodyOpen = "<BODY>", bodyClose = "</BODY>";

    bool headFound = false;
    std::size_t afterHead = std::string::npos;    // first position after the head's line
    std::size_t h1 = text.find(headOpen);
    std::size_t h2 = text.find(headClose);
    // A closing tag before its opening tag is taken as no pair at all.
    if (h1 != std::string::npos && h2 != std::string::npos && h2 >= h1) {
        headFound = true;
        m_document.getpreHead() = text.substr(0, h1);
        std::size_t e1 = text.find('\n', h2);
        // The rest of the closing tag's line goes with the head. In "<HEAD></HEAD>\r\n<BODY>" the
        // closing tag is at 6 and the line feed at 14, so the head takes 15 bytes.
        afterHead = e1 == std::string::npos ? text.size() : e1 + 1;
        head.getCompleteHead().append(text, h1, afterHead - h1);
    }

    std::size_t b1 = text.find(bodyOpen);
    std::size_t b2 = text.find(bodyClose);
    if (b1 != std::string::npos && b2 != std::string::npos && b2 >= b1) {
        std::size_t e2 = text.find('\n', b2);
        std::size_t afterBody = e2 == std::string::npos ? text.size() : e2 + 1;
        body.getCompleteBody().append(text, b1, afterBody - b1);
        m_document.getpostBody().assign(text, afterBody, std::string::npos);
        return;
    }
    if (headFound)
        body.getCompleteBody().append(text, afterHead, std::string::npos);
    else
        body.appendBody(text);
}

std::string HTTPMessageBody::getBodyContent()
{
    return m_document.getBody().getBodyContent();
}

std::string HTTPMessageBody::buildMessageBody()
{
    return m_document.buildHTMLDocument();
}

std::string HTTPMessageBody::readLine(std::string const &text, std::size_t &pos)
{
    if (pos >= text.size()) {
        pos = text.size();
        return std::string();
    }
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) {
        std::string line = text.substr(pos);
        pos = text.size();
        return line;
    }
    std::size_t end = lf;
    // For "ab\r\ncd" from 0 the line feed is at 3 and end drops to 2: the line is "ab" and pos
    // becomes 4. An empty line also returns an empty string, so callers tell the end of the text
    // by pos.
    if (end > pos && text[end - 1] == '\r')
        --end;
    std::string line = text.substr(pos, end - pos);
    pos = lf + 1;
    return line;
}

std::string HTTPMessageBody::getOneLine(std::string &text)
{
    std::size_t pos = 0;
    std::string line = readLine(text, pos);
    text.erase(0, pos);
    return line;
}
