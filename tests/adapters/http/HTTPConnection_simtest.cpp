// The HTTP adapter and the HTTP connection against the simulated fabric: the
// switches serve their pages on port 80 of their own addresses, and the
// simulator journals the exact bytes of every request.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "adapters/http/HTTPAdapter.h"
#include "adapters/http/HTTPConnection.h"
#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPSettings.h"
#include "support/fabricsim_client.h"

namespace {

// The order of the switches matters: the fixture takes the first as proxy and the second as other.
// The WWNs and firmware versions given here are the values the tests expect to read back from the
// pages.
const char *const kScenario =
    "fabric 10:00:00:05:1e:00:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:0a:0b:01\n"
    "domain 1\n"
    "name \"core\"\n"
    "firmware v6.1.0\n"
    "switch .2 10:00:00:05:1e:0a:0b:02\n"
    "domain 2\n"
    "firmware v5.3.0\n";

const std::string kGetSwitchPage = "GET /switch.html HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n";

// Undoes the journal's escaping of request bytes.
std::string unescape(std::string const &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it stands.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == '\\') out += '\\';
        else if (c == 'x' && i + 2 < text.size()) {
            // For \x0a, i stands on the x, the two digits after it give 10, and i then moves to
            // the last digit so that the loop's own step leaves the escape. The length check
            // before it ensures that both digits exist.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Each test gets its own simulator and fabric, so modes and pages set by one test do not reach
// another. Tests that need a failing switch mostly use other and leave proxy answering.
class HTTPSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so tests can rely on a loaded
        // fabric and on both addresses.
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(kScenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        proxy = fab.address(0);
        other = fab.address(1);
        patientWaits();
        HTTPSettings::setExchangeTimeoutMillis(5000);
    }

    // A switch that answers ends the read by closing, so a long quiet wait costs
    // nothing and keeps a slow, busy simulator from passing for a silent one.
    static void patientWaits() { HTTPSettings::setQuietWaitMillis(10000); }
    // Cases that expect a failure: a silent switch then ends the exchange
    // quickly, and a slow answer fails the same way.
    static void shortWaits() { HTTPSettings::setQuietWaitMillis(300); }
    // Also restores the waits when a test leaves early between shortWaits and patientWaits.
    void TearDown() override { HTTPSettings::reset(); }

    // Request bytes every switch of target received, in order.
    std::vector<std::string> requests(std::string const &target)
    {
        std::vector<std::string> out;
        for (auto const &e : sim.journal(target)) {
            // The journal can hold other entries as well; only those with both fields count as
            // requests. The request is taken from behind the 5 characters of " req=" to the end of
            // the line, so it has to be the last field.
            std::size_t http = e.line.find(" http method=");
            std::size_t req = e.line.find(" req=");
            if (http != std::string::npos && req != std::string::npos)
                out.push_back(unescape(e.line.substr(req + 5)));
        }
        return out;
    }

    void ctl(std::string const &line, std::vector<std::string> const *body = nullptr)
    {
        // When a body is passed, the command line must already state its number of lines, as the
        // http-page callers do.
        std::string reply = sim.command(line, nullptr, body);
        // The search from position 0 is a prefix test, so details may follow the "ok". ASSERT
        // leaves only this helper: the calling test goes on after a failed command.
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << line << ": " << reply;
    }

    // User and password go into the descriptor and can be read back from the connection, but they
    // do not appear in the HTTP request.
    ConnectionDescriptor descriptorFor(std::string const &address)
    {
        return ConnectionDescriptor(
            ProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(), ProtocolDescriptor::INT_TYPE_HTTP()),
            FabricProxyEntry("admin", "password", IPAddress(address.c_str())),
            ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    }

    // Declared before the loaded fabric, so the simulator is destroyed after it.
    fsim::FabricSim sim;
    fsim::Loaded fab;
    std::string proxy, other;
};

TEST_F(HTTPSimTest, ConnectionReportsTheProxySwitchFromItsPage)
{
    HTTPConnectionFactory *factory = HTTPConnectionFactory::getInstance();
    ASSERT_EQ(factory, HTTPConnectionFactory::getInstance());
    // The page is read while the connection is made. The getters below answer from that one read,
    // which is why the journal shows a single request at the end.
    Fabric_Connection_Ifc *conn = factory->createFabricConnection(descriptorFor(proxy));
    ASSERT_NE(conn, nullptr);

    EXPECT_EQ(conn->getProxyWWNAddress().toString(), "10:00:00:05:1e:0a:0b:01");
    EXPECT_EQ(conn->getProxyVersion().toString(), "v6.1.0");
    ConnectionStatus status = conn->checkStatus();
    EXPECT_EQ(status.getStatusCode(), ConnectionStatus::CS_SUCCESS());
    EXPECT_EQ(status.getMessage(), "HTTP Connection Ready");
    // Written as try and catch because the message and the code of the exception are checked, not
    // just its type.
    try {
        conn->getFabricWWNAddress();
        ADD_FAILURE() << "getFabricWWNAddress did not throw";
    } catch (ConnectionException const &e) {
        EXPECT_EQ(e.getMessage(), "Unsupported operation.");
        EXPECT_EQ(e.getCode(), 3045);
    }
    EXPECT_EQ(std::string(conn->getProxyIPAddress().c_str()), proxy);
    EXPECT_EQ(conn->getProtocolDescriptor().getType(), 101);
    EXPECT_EQ(conn->getLoginUser(), "admin");
    EXPECT_EQ(conn->getLoginPassword(), "password");
    // The unary plus turns the constant into a temporary value. EXPECT_EQ binds its arguments by
    // reference, which could otherwise demand a separate definition of the static member at link
    // time.
    EXPECT_EQ(conn->getConnectionDescriptor().getFabricSecurityMode(),
              +ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    // The handle is the address of the HTTPConnection object itself. The cast comes first because
    // a pointer to the interface may hold a different address within the same object.
    EXPECT_EQ(conn->getHandle(), static_cast<void *>(dynamic_cast<HTTPConnection *>(conn)));
    EXPECT_TRUE(conn->equals(conn));
    EXPECT_FALSE(conn->equals(nullptr));

    // One request, exactly the client's bytes: no Host field, no credentials.
    EXPECT_EQ(requests(proxy), std::vector<std::string>{kGetSwitchPage});

    // A second connection for the same descriptor is another connection.
    Fabric_Connection_Ifc *second = factory->createFabricConnection(descriptorFor(proxy));
    // Equal descriptors are not enough: a connection equals itself and not its twin, whichever
    // side is asked.
    EXPECT_FALSE(conn->equals(second));
    EXPECT_FALSE(second->equals(conn));
    factory->destroyFabricConnection(second);
    factory->destroyFabricConnection(conn);
    // The factory accepts a null connection, so callers need no check of their own.
    factory->destroyFabricConnection(nullptr);
}

// The code is a long to match the exception, which carries the adapter's HTTP result as its
// reason.
struct FailureCase {
    const char *mode;
    long code;
};

// A switch whose page cannot be read gives no connection: the factory throws
// with the reason as the exception's code.
TEST_F(HTTPSimTest, UnreadableSwitchPageFailsTheConnection)
{
    const FailureCase cases[] = {
        {"404", HTTP_ERR_RECEIVE},
        {"close", HTTP_ERR_RECEIVE},
        {"silent", HTTP_ERR_RECEIVE},
        {"refuse", HTTP_ERR_CONNECT},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.mode);
        ctl(std::string("http ") + other + " " + c.mode);
        shortWaits();
        try {
            Fabric_Connection_Ifc *conn =
                HTTPConnectionFactory::getInstance()->createFabricConnection(descriptorFor(other));
            // Reached only if the factory did not throw; the connection is still released before
            // the failure is recorded.
            HTTPConnectionFactory::getInstance()->destroyFabricConnection(conn);
            ADD_FAILURE() << "the connection was made";
        } catch (ConnectionException const &e) {
            EXPECT_EQ(e.getMessage(), "HTTP Connection Failed");
            EXPECT_EQ(e.getCode(), c.code);
        }
    }
    // The last mode set was "refuse", so the switch must be put back before it can serve its page.
    // The connection below shows that earlier failures leave nothing behind in the shared factory.
    ctl("http-reset " + other);
    patientWaits();
    Fabric_Connection_Ifc *conn = HTTPConnectionFactory::getInstance()->createFabricConnection(descriptorFor(other));
    EXPECT_EQ(conn->getProxyWWNAddress().toString(), "10:00:00:05:1e:0a:0b:02");
    HTTPConnectionFactory::getInstance()->destroyFabricConnection(conn);
}

TEST_F(HTTPSimTest, LargePageAndNulByteKeepTheWholeAnswer)
{
    // The page's keys must be found although the answer is very long or contains a NUL byte; a
    // read that stopped early could miss them.
    for (const char *mode : {"large 400000", "nul"}) {
        SCOPED_TRACE(mode);
        ctl("http " + proxy + " " + mode);
        Fabric_Connection_Ifc *conn = HTTPConnectionFactory::getInstance()->createFabricConnection(descriptorFor(proxy));
        EXPECT_EQ(conn->checkStatus().getMessage(), "HTTP Connection Ready");
        EXPECT_EQ(conn->getProxyWWNAddress().toString(), "10:00:00:05:1e:0a:0b:01");
        EXPECT_EQ(conn->getProxyVersion().toString(), "v6.1.0");
        HTTPConnectionFactory::getInstance()->destroyFabricConnection(conn);
    }
}

struct ProxyPageCase {
    const char *name;
    std::vector<std::string> lines;
    const char *wwn;       // nullptr: no WWN, status failure
    const char *version;   // nullptr: no version
};

TEST_F(HTTPSimTest, ProxyPageVariants)
{
    // In "2g:...:zz" the g counts as 0 and gives 20, and zz gives 00. A short value is filled up
    // with zero bytes, so "20:01" ends in six of them. A key without a value still counts as found
    // and yields the all-zero WWN with a ready status. When a key appears on several lines, the
    // last one is kept.
    const ProxyPageCase cases[] = {
        {"upper-case digits", {"swWwn:20:00:00:AA:BB:CC:DD:EE", "swFWVersion:4.1.2"},
         "20:00:00:aa:bb:cc:dd:ee", "4.1.2"},
        {"other characters count as 0", {"swWwn:2g:00:00:11:22:33:44:zz"}, "20:00:00:11:22:33:44:00",
         nullptr},
        {"short value", {"swWwn:20:01"}, "20:01:00:00:00:00:00:00", nullptr},
        {"key at the end of the line", {"swWwn"}, "00:00:00:00:00:00:00:00", nullptr},
        {"key inside a line, later line wins",
         {"x swWwn=10:00:00:00:00:00:00:01", "swWwn:10:00:00:00:00:00:00:02", "swFWVersion:a",
          "swFWVersion:b"},
         "10:00:00:00:00:00:00:02", "b"},
        {"version without WWN", {"swFWVersion:4.1.2"}, nullptr, "4.1.2"},
        {"no keys", {"nothing here"}, nullptr, nullptr},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        // The count tells the simulator how many of the following lines belong to the page.
        ctl("http-page " + proxy + " switch.html " + std::to_string(c.lines.size()), &c.lines);
        // Built directly rather than through the factory, so that a page without a WWN still
        // leaves an object whose status and getters can be asked.
        HTTPConnection conn(descriptorFor(proxy));
        if (c.wwn != nullptr) {
            EXPECT_EQ(conn.getProxyWWNAddress().toString(), c.wwn);
            EXPECT_EQ(conn.checkStatus().getMessage(), "HTTP Connection Ready");
        } else {
            EXPECT_THROW(conn.getProxyWWNAddress(), ConnectionException);
            EXPECT_EQ(conn.checkStatus().getStatusCode(), ConnectionStatus::CS_FAILURE());
            EXPECT_EQ(conn.checkStatus().getMessage(), "HTTP Connection Failed");
        }
        // WWN and version are found independently: the status follows the WWN alone, and a page
        // with only a version still reports it.
        if (c.version != nullptr) {
            EXPECT_EQ(conn.getProxyVersion().toString(), c.version);
        } else {
            try {
                conn.getProxyVersion();
                ADD_FAILURE() << "getProxyVersion did not throw";
            } catch (ConnectionException const &e) {
                EXPECT_EQ(e.getMessage(), "Unavailable.");
            }
        }
    }
}

TEST_F(HTTPSimTest, AdapterReadsPagesAsLines)
{
    // Two of these four lines survive: the empty one and the one that starts with a tag are
    // dropped, while a tag further inside a line is kept as text.
    const std::vector<std::string> page1 = {"first line", "<B>tag line</B> dropped", "", "second <I>x</I>"};
    const std::vector<std::string> page2 = {"<HTML>", "<BODY>", "only line", "</BODY>", "</HTML>"};
    ctl("http-page " + proxy + " FabricInfo.html 4", &page1);
    // This page brings its own HTML and BODY lines and is stored raw. Only the text between the
    // BODY tags reaches the list.
    ctl("http-page " + proxy + " FabricInfo2.html 5 raw", &page2);
    const std::vector<std::string> empty;
    ctl("http-page " + proxy + " Empty.html 0", &empty);

    HTTPAdapter adapter;
    adapter.setRemoteHost(proxy);
    std::list<std::string> *lines = nullptr;
    ASSERT_EQ(adapter.GetDataPage("FabricInfo.html", &lines), HTTP_OK);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(*lines, (std::list<std::string>{"first line", "second <I>x</I>"}));
    // The list belongs to the adapter and the test must not delete it. The pointer is kept to
    // watch the same list through the later calls.
    std::list<std::string> *first = lines;

    ASSERT_EQ(adapter.GetDataPage("FabricInfo2.html", &lines), HTTP_OK);
    EXPECT_EQ(lines, first);   // the adapter's one list, refilled
    EXPECT_EQ(*first, (std::list<std::string>{"only line"}));

    // An empty page is a success with an empty list, unlike a failed read, which also empties the
    // list but returns an error.
    ASSERT_EQ(adapter.GetDataPage("Empty.html", &lines), HTTP_OK);
    EXPECT_TRUE(lines->empty());

    // Cleared first so that the check can tell that a failed call does not set the caller's
    // pointer, even though the adapter's own list is emptied.
    lines = nullptr;
    EXPECT_EQ(adapter.GetDataPage("missing.html", &lines), HTTP_ERR_RECEIVE);
    EXPECT_EQ(lines, nullptr);
    EXPECT_TRUE(first->empty());

    std::list<std::string> post = {"a=1", "b=2"};
    EXPECT_EQ(adapter.PostDataPage(&post), HTTP_ERR_RECEIVE);   // the switch has no such page

    std::vector<std::string> got = requests(proxy);
    // Three good reads, the missing page and the POST make five; failed pages are journalled too.
    // The POST entry shows each item followed by "&", also the last one, and the whole sent as the
    // target.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "GET /FabricInfo.html HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n");
    EXPECT_EQ(got[4], "POST /a=1&b=2& HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n");
}

TEST_F(HTTPSimTest, AdapterSplitsAPageOfManyShortLines)
{
    // As many lines as a page of the simulator holds; every tenth is mark-up.
    std::vector<std::string> page(100000);
    std::list<std::string> want;
    for (std::size_t i = 0; i < page.size(); ++i) {
        // Of every ten lines, nine are "v:0" to "v:8" and the tenth is a tag, so 90000 of the
        // 100000 lines are expected in the list.
        page[i] = i % 10 == 9 ? "<b>" : "v:" + std::to_string(i % 10);
        if (i % 10 != 9)
            want.push_back(page[i]);
    }
    ctl("http-page " + proxy + " Lines.html " + std::to_string(page.size()), &page);
    HTTPAdapter adapter;
    adapter.setRemoteHost(proxy);
    std::list<std::string> *lines = nullptr;
    ASSERT_EQ(adapter.GetDataPage("Lines.html", &lines), HTTP_OK);
    ASSERT_NE(lines, nullptr);
    // The sizes are compared separately because they give a readable message; the full comparison
    // below reports only true or false instead of printing both lists.
    EXPECT_EQ(lines->size(), want.size());
    EXPECT_TRUE(*lines == want);
}

TEST_F(HTTPSimTest, AdapterFailuresLeaveAnEmptyList)
{
    const struct {
        const char *mode;
        int32_t result;
    } cases[] = {{"404", HTTP_ERR_RECEIVE}, {"close", HTTP_ERR_RECEIVE}, {"silent", HTTP_ERR_RECEIVE},
                 {"refuse", HTTP_ERR_CONNECT}};
    // One adapter serves the whole loop, so the good read at the start of each round also shows
    // that it recovers from the failure before.
    HTTPAdapter adapter;
    adapter.setRemoteHost(other);
    for (auto const &c : cases) {
        SCOPED_TRACE(c.mode);
        std::list<std::string> *lines = nullptr;
        ASSERT_EQ(adapter.GetDataPage("switch.html", &lines), HTTP_OK);
        // A good read first fills the list; otherwise finding it empty after the failure would
        // prove nothing.
        std::list<std::string> *list = lines;
        ASSERT_FALSE(list->empty());
        ctl(std::string("http ") + other + " " + c.mode);
        shortWaits();
        EXPECT_EQ(adapter.GetDataPage("switch.html", &lines), c.result);
        EXPECT_TRUE(list->empty());
        // Needed before the next round, whose first read expects a switch that answers.
        ctl("http-reset " + other);
        patientWaits();
    }
}

} // namespace
