// The XML parser's error handler for one request: remembers whether an error
// or fatal error was reported and the text of the last one.
#ifndef TEQLITE_DOMTREEERRORREPORTER_H
#define TEQLITE_DOMTREEERRORREPORTER_H

#include <string>

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

class DOMTreeErrorReporter : public xercesc::ErrorHandler {
public:
    // The longest text kept; a longer one is cut at a character boundary.
    static constexpr std::size_t MAX_TEXT = 511;

    DOMTreeErrorReporter() = default;
    ~DOMTreeErrorReporter() override = default;

    // Warnings change nothing.
    void warning(xercesc::SAXParseException const &e) override;
    // "Error in input XML line %d column %d error %s\n"; sets the flag.
    void error(xercesc::SAXParseException const &e) override;
    // "Fatal error in input XML line %d column %d error %s\n"; sets the flag.
    void fatalError(xercesc::SAXParseException const &e) override;
    // Clears the flag; the text stays.
    void resetErrors() override;

    bool getSawErrors() const { return m_sawErrors; }
    std::string const &getErrorStr() const { return m_text; }

    // Records a failure found outside the parser's own reports (the parser
    // threw, or the request's entities grew too large): the flag is set and
    // the text becomes message (cut as above).
    void reportFailure(std::string const &message);

private:
    void report(char const *kind, xercesc::SAXParseException const &e);

    bool m_sawErrors = false;
    std::string m_text;
};

#endif
