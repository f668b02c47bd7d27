// The body of an HTTP message held as an HTML page in four pieces: text before
// the head, the head, the body and text after the body. Tags are found by exact,
// case-sensitive search ("<HEAD>", "</HEAD>", "<BODY>", "</BODY>"); no HTML
// parsing takes place.
#ifndef ADAPTERS_HTTP_HTMLDOCUMENT_H
#define ADAPTERS_HTTP_HTMLDOCUMENT_H

#include <cstddef>
#include <string>

class HTMLHead {
public:
    HTMLHead();
    virtual ~HTMLHead();
    void resetHead();
    void appendHead(std::string const &text);
    std::string &getCompleteHead() { return m_head; }

private:
    std::string m_head;
};

class HTMLBody {
public:
    HTMLBody();
    virtual ~HTMLBody();
    void resetBody();                       // the work text is left alone
    void appendBody(std::string const &text);
    std::string &getCompleteBody() { return m_body; }
    void prepareData();                     // work text = body text
    // Cuts the first line, its line feed included, off the work text; empty
    // when the work text holds no line feed (the work text is then unchanged).
    // The work text is read by position, so cutting every line of a body
    // costs time in proportion to its size.
    std::string getOneLine();
    // The lines of the body that are not "\r\n" and do not begin with "<",
    // line ends kept; an unterminated rest is left out. Kept in the work text.
    std::string &getBodyContent();

private:
    std::string m_body;
    std::string m_work;
    std::size_t m_workPos = 0;   // where the uncut rest of the work text begins
};

class HTMLDocument {
public:
    HTMLDocument();
    virtual ~HTMLDocument();
    std::string &getpreHead() { return m_preHead; }
    std::string &getpostBody() { return m_postBody; }
    HTMLHead &getHead() { return m_head; }
    HTMLBody &getBody() { return m_body; }
    // Pre-head text, head and body joined; the post-body text is not part of it.
    std::string buildHTMLDocument();

private:
    std::string m_preHead;
    std::string m_postBody;
    HTMLHead m_head;
    HTMLBody m_body;
};

class HTTPMessageBody {
public:
    HTTPMessageBody();
    virtual ~HTTPMessageBody();
    // Splits text into the document's pieces; text is not changed.
    void setStringToHTML(std::string const &text);
    std::string getBodyContent();
    std::string buildMessageBody();
    HTMLDocument &getDocument() { return m_document; }

    // Returns the first line of text without its line end ("\n" or "\r\n") and
    // removes it, line feed included, from text; without a line feed the whole
    // text is the line and text becomes empty.
    static std::string getOneLine(std::string &text);

    // The line of text that starts at pos, without its line end; pos moves
    // past its line feed, or to the end of text when it has none. Loops over
    // a whole answer read it this way: cutting each line off the front
    // (getOneLine) would copy the rest of the text once per line.
    static std::string readLine(std::string const &text, std::size_t &pos);

private:
    HTMLDocument m_document;
};

#endif
