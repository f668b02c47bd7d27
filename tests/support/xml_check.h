// Checks of the XML command interface's answers: well-formed (xmllint
// --noout) and valid under the answers' RELAX NG schema (teqlite/TEQResponse.rng),
// and helpers that run one request through the exported entry.
#ifndef TESTS_SUPPORT_XML_CHECK_H
#define TESTS_SUPPORT_XML_CHECK_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include <orvane/orvapi.h>

#include "support/temp_files.h"

namespace orvtest {

// xmllint's complaints about the document (schema errors included); empty
// when it is well-formed and valid.
inline std::string xmlProblems(std::string const &document)
{
    TempDir dir("orv_xml");
    if (dir.path().empty())
        return "no temporary folder";
    std::string const file = dir.path() + "/answer.xml";
    std::ofstream(file, std::ios::binary) << document;
    std::string const command = std::string("xmllint --noout --relaxng '") + ORV_TEQ_RESPONSE_SCHEMA + "' '" + file +
                                "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "xmllint did not start";
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr)
        output += buf;
    int const status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::string();
    return output.empty() ? "xmllint failed" : output;
}

// The answer with the time in its Date element replaced by "D", so that
// answers compare byte for byte.
inline std::string withoutDate(std::string const &answer)
{
    static std::regex const date("<Date>[^<]*</Date>");
    return std::regex_replace(answer, date, "<Date>D</Date>");
}

// One request through processCommand(char*, char**); the answer's block is
// released with orvFreeObject.
struct XmlAnswer {
    bool ok = false;
    std::string text;
};

inline XmlAnswer runXml(std::string const &request)
{
    XmlAnswer answer;
    char *response = nullptr;
    answer.ok = processCommand(const_cast<char *>(request.c_str()), &response);
    if (response != nullptr) {
        answer.text = response;
        orvFreeObject(response);
    }
    return answer;
}

// A request of the command with further elements.
inline std::string xmlRequest(std::string const &command, std::string const &body = "")
{
    return "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>" + command + "</MsgType>" + body +
           "</TEQRequest>";
}

// The envelope around a payload, date removed as withoutDate does.
inline std::string xmlAnswer(std::string const &echo, std::string const &payload = "")
{
    return "<?xml version='1.0' encoding='utf-8'?>\n<TEQResponse>\n<Date>D</Date>\n<EchoMsgType>" + echo +
           "</EchoMsgType>\n" + payload + "</TEQResponse>\n";
}

// The fault block of an API error code.
inline std::string xmlFault(std::string const &name, int code)
{
    return "<Fault>\n<DetailString>" + name + "</DetailString>\n<TEQErrorCode>" + std::to_string(code) +
           "</TEQErrorCode>\n</Fault>\n";
}

// Runs a request of the command, expects it to reach the command (true) with
// an answer that passes the schema, and gives the answer without its date.
inline std::string checkedAnswer(std::string const &command, std::string const &body = "")
{
    XmlAnswer answer = runXml(xmlRequest(command, body));
    EXPECT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ("", xmlProblems(answer.text)) << answer.text;
    return withoutDate(answer.text);
}

// A proxy entry of a request.
inline std::string xmlProxyEntry(std::string const &host, std::string const &user = "",
                                 std::string const &password = "")
{
    return "<OrvAPI_ProxyEntry pcHostName='" + host + "' pcUser='" + user + "' pcPassword='" + password + "'/>";
}

// A proxy entry line of an answer (the password always empty).
inline std::string xmlProxyLine(std::string const &host, std::string const &user)
{
    return "<OrvAPI_ProxyEntry pcHostName=\"" + host + "\" pcUser=\"" + user + "\" pcPassword=\"\" />\n";
}

// The fault piece of a proxy entry the library refused.
inline std::string xmlProxyFault(std::string const &host, std::string const &name, int code)
{
    return "<OrvAPI_ProxyEntry pcHost=\"" + host + "\" >" + xmlFault(name, code) + "</OrvAPI_ProxyEntry>";
}

}  // namespace orvtest

#endif
