// The split of a page into pre-head, head, body and post-body, the content
// lines of the body, and the line cutter.
#include <gtest/gtest.h>

#include "adapters/http/HTMLDocument.h"

namespace {

// The texts are C strings, so a page or an expected piece ends at its first NUL; content with
// embedded NULs needs a test of its own.
struct SplitCase {
    const char *name;
    const char *page;
    const char *preHead;
    const char *head;
    const char *body;
    const char *postBody;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(SplitCase const &c, std::ostream *os) { *os << ::testing::PrintToString(std::string(c.name)); }


// A piece runs through the line feed that ends its closing tag's line, so " rest of line\n" still
// belongs to the head. Joined in order, the four pieces give back the page except in two cases:
// "x\n" before a lone body pair and "lost\n" between the pairs end up in no piece.
const SplitCase kSplitCases[] = {
    {"full page",
     "pre<HEAD><TITLE>t</TITLE></HEAD>\r\n<BODY>\r\nline\r\n</BODY>\r\nclosing\r\n",
     "pre", "<HEAD><TITLE>t</TITLE></HEAD>\r\n", "<BODY>\r\nline\r\n</BODY>\r\n", "closing\r\n"},
    {"lower-case tags are not tags",
     "<head>h</head>\n<body>b</body>\n", "", "", "<head>h</head>\n<body>b</body>\n", ""},
    {"only the head pair",
     "<HEAD>h</HEAD> rest of line\nbody 1\nbody 2\n", "", "<HEAD>h</HEAD> rest of line\n",
     "body 1\nbody 2\n", ""},
    {"only the body pair", "x\n<BODY>\nb\n</BODY>\ntail", "", "", "<BODY>\nb\n</BODY>\n", "tail"},
    {"head close without a line feed", "<HEAD>h</HEAD>", "", "<HEAD>h</HEAD>", "", ""},
    {"body close without a line feed", "<BODY>b</BODY>", "", "", "<BODY>b</BODY>", ""},
    {"text between head and body belongs nowhere",
     "<HEAD></HEAD>\nlost\n<BODY>\n</BODY>\n", "", "<HEAD></HEAD>\n", "<BODY>\n</BODY>\n", ""},
    {"closing tags before opening tags are no pairs",
     "</BODY></HEAD>\n<HEAD><BODY>\n", "", "", "</BODY></HEAD>\n<HEAD><BODY>\n", ""},
    {"opening tag alone", "<BODY>\nno end\n", "", "", "<BODY>\nno end\n", ""},
    {"empty text", "", "", "", "", ""},
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, Pieces)
{
    SplitCase const &c = GetParam();
    // A new object for each case, because pieces of an earlier page can survive a later call.
    HTTPMessageBody mb;
    std::string page = c.page;
    mb.setStringToHTML(page);
    EXPECT_EQ(page, c.page);   // the given text is not changed
    HTMLDocument &d = mb.getDocument();
    EXPECT_EQ(d.getpreHead(), c.preHead);
    EXPECT_EQ(d.getHead().getCompleteHead(), c.head);
    EXPECT_EQ(d.getBody().getCompleteBody(), c.body);
    EXPECT_EQ(d.getpostBody(), c.postBody);
}

// GoogleTest accepts only letters, digits and underscores here, so "full page" becomes
// "full_page". Names must also stay unique after that: two that differ only in punctuation would
// collide.
INSTANTIATE_TEST_SUITE_P(Pages, SplitTable, ::testing::ValuesIn(kSplitCases),
                         [](::testing::TestParamInfo<SplitCase> const &i) {
                             std::string n;
                             for (char ch : std::string(i.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST(HTTPMessageBody, PiecesOutsideAFoundPairKeepEarlierValues)
{
    // All three pages go through this one object, and their order matters: the "A" expected after
    // the second page can only come from the first.
    HTTPMessageBody mb;
    mb.setStringToHTML("A<HEAD></HEAD>\n<BODY>\n</BODY>\nZ");
    mb.setStringToHTML("<BODY>\nnew\n</BODY>\n");   // no head pair: pre-head stays
    EXPECT_EQ(mb.getDocument().getpreHead(), "A");
    EXPECT_EQ(mb.getDocument().getHead().getCompleteHead(), "");
    EXPECT_EQ(mb.getDocument().getpostBody(), "");
    mb.setStringToHTML("<HEAD></HEAD>\nplain\n");    // no body pair: post-body stays
    EXPECT_EQ(mb.getDocument().getpreHead(), "");
    EXPECT_EQ(mb.getDocument().getpostBody(), "");
    EXPECT_EQ(mb.getDocument().getBody().getCompleteBody(), "plain\n");
}

TEST(HTTPMessageBody, JoinGivesBackAPageWithoutGaps)
{
    HTTPMessageBody fresh;
    EXPECT_EQ(fresh.buildMessageBody(), "");
    // Nothing stands between the head's line feed and <BODY>, since text there would belong to no
    // piece and be missing from the joined page.
    const std::string page = "pre<HEAD>h</HEAD>\n<BODY>\nb\n</BODY>\n";
    HTTPMessageBody mb;
    mb.setStringToHTML(page);
    EXPECT_EQ(mb.buildMessageBody(), page);
}

struct ContentCase {
    const char *name;
    const char *body;
    const char *content;
};

void PrintTo(ContentCase const &c, std::ostream *os) { *os << ::testing::PrintToString(std::string(c.name)); }


// Lines are judged by how they start: one beginning with "<" goes, a bare "\r\n" goes, and the
// rest keep their line ending. In the first case four lines go in and only "swWwn:1\r\n" comes
// out.
const ContentCase kContentCases[] = {
    {"text line kept, tags and blank lines dropped",
     "<BODY>\r\nswWwn:1\r\n\r\n</BODY>\r\n", "swWwn:1\r\n"},
    {"lone line feed stays", "a\n\nb\n", "a\n\nb\n"},
    {"tag line dropped whole", "<B>bold</B> text\nafter\n", "after\n"},
    {"text before a tag stays", "x <B>y</B>\n", "x <B>y</B>\n"},
    {"unterminated rest left out", "one\r\ntwo\r\nthree", "one\r\ntwo\r\n"},
    {"no line at all", "no line feed", ""},
    {"empty body", "", ""},
};

class ContentTable : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentTable, Lines)
{
    ContentCase const &c = GetParam();
    HTMLBody body;
    body.appendBody(c.body);
    EXPECT_EQ(body.getBodyContent(), c.content);
    EXPECT_EQ(body.getCompleteBody(), c.body);   // the body itself is unchanged
}

// With no name generator the cases are numbered by position, so inserting one in the middle
// renames those after it.
INSTANTIATE_TEST_SUITE_P(Bodies, ContentTable, ::testing::ValuesIn(kContentCases));

TEST(HTMLBody, ContentKeepsEmbeddedNulBytes)
{
    HTMLBody body;
    // The explicit length 6 counts a, NUL, b, line feed, c, line feed; without it the string would
    // end after "a".
    std::string text("a\0b\nc\n", 6);
    body.appendBody(text);
    EXPECT_EQ(body.getBodyContent(), text);
}

// Unlike HTTPMessageBody::getOneLine, this cutter keeps the line ending and returns nothing for an
// unterminated rest. Cutting also leaves the content intact, as the last check shows.
TEST(HTMLBody, OneLineCutsFromTheWorkText)
{
    HTMLBody body;
    body.appendBody("l1\r\nrest");
    body.prepareData();
    EXPECT_EQ(body.getOneLine(), "l1\r\n");
    EXPECT_EQ(body.getOneLine(), "");   // no line feed left: nothing cut
    EXPECT_EQ(body.getBodyContent(), "l1\r\n");
}

struct CutCase {
    const char *text;
    const char *line;
    const char *rest;
};

void PrintTo(CutCase const &c, std::ostream *os) { *os << ::testing::PrintToString(std::string(c.text)); }


// One "\r" directly before the line feed is removed with it, so "two cr\r\r\n" keeps its first.
// Without a line feed the whole text is the line. Both "\n" and "" give an empty line and an empty
// rest, so the result alone cannot tell a blank line from the end of the text.
const CutCase kCutCases[] = {
    {"first\r\nsecond\r\n", "first", "second\r\n"},
    {"first\nsecond", "first", "second"},
    {"\n", "", ""},
    {"\r\n", "", ""},
    {"no line feed", "no line feed", ""},
    {"ends in cr\r", "ends in cr\r", ""},
    {"two cr\r\r\n", "two cr\r", ""},
    {"", "", ""},
};

class CutTable : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTable, LineAndRest)
{
    CutCase const &c = GetParam();
    std::string text = c.text;
    // The call shortens text in place, so the rest can be checked only after it.
    EXPECT_EQ(HTTPMessageBody::getOneLine(text), c.line);
    EXPECT_EQ(text, c.rest);
}

INSTANTIATE_TEST_SUITE_P(Texts, CutTable, ::testing::ValuesIn(kCutCases));

} // namespace
