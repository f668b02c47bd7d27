#include "adapters/http/HTMLDocument.h"

HTMLHead::HTMLHead() {}
HTMLHead::~HTMLHead() {}
void HTMLHead::resetHead() { m_head.clear(); }
void HTMLHead::appendHead(std::string const &text) { m_head += text; }

HTMLBody::HTMLBody() {}
HTMLBody::~HTMLBody() {}
void HTMLBody::resetBody() { m_body.clear(); }
void HTMLBody::appendBody(std::string const &text) { m_body += text; }
void HTMLBody::prepareData() { m_work = m_body; }

std::string HTMLBody::getOneLine()
{
    std::size_t lf = m_work.find('\n');
    if (lf == std::string::npos)
        return std::string();
    std::string line = m_work.substr(0, lf + 1);
    m_work.erase(0, lf + 1);
    return line;
}

std::string &HTMLBody::getBodyContent()
{
    std::string result;
    prepareData();
    while (!m_work.empty() && m_work.find('\n') != std::string::npos) {
        std::string line = getOneLine();
        if (line != "\r\n" && line[0] != '<')
            result += line;
    }
    m_work.swap(result);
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
        afterHead = e1 == std::string::npos ? text.size() : e1 + 1;
        head.appendHead(text.substr(h1, afterHead - h1));
    }

    std::size_t b1 = text.find(bodyOpen);
    std::size_t b2 = text.find(bodyClose);
    if (b1 != std::string::npos && b2 != std::string::npos && b2 >= b1) {
        std::size_t e2 = text.find('\n', b2);
        std::size_t afterBody = e2 == std::string::npos ? text.size() : e2 + 1;
        body.appendBody(text.substr(b1, afterBody - b1));
        m_document.getpostBody() = text.substr(afterBody);
        return;
    }
    if (headFound)
        body.appendBody(text.substr(afterHead));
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

std::string HTTPMessageBody::getOneLine(std::string &text)
{
    std::size_t lf = text.find('\n');
    std::string line;
    if (lf == std::string::npos) {
        line.swap(text);
        return line;
    }
    std::size_t end = lf;
    if (end > 0 && text[end - 1] == '\r')
        --end;
    line = text.substr(0, end);
    text.erase(0, lf + 1);
    return line;
}
