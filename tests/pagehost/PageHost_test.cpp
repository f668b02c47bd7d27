// The page host on the headless framework stand-in: what its dialog makes of
// its command line, where the browser lands, the one-shot timer, minimised
// painting, and closing.
#include "pagehost/BrowserWrapper.h"
#include "pagehost/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the page host's dialog from a scripted command line and judges it by the event log that the
// run leaves behind. run() installs the script and starts the application; afterwards matching()
// filters the log by prefix, dumps() extracts the window dumps and line() picks one window out of
// a dump. Script, log and browser availability live outside the fixture, so SetUp resets them
// before each test and TearDown checks that no window or view outlived the run. The PageHostParts
// tests need no running application and query the resources, the class information and the URL
// parser directly.
class PageHost : public ::testing::Test {
protected:
    void SetUp() override {
        mfclite::clearEvents();
        mfclite::setScript({});
        // One test switches the browser off and leaves it off; this line keeps that from reaching
        // the next test.
        mfclite::setBrowserAvailable(true);
    }
    void TearDown() override {
        EXPECT_EQ(mfclite::windowsAlive(), 0);
        EXPECT_EQ(mfclite::htmlViewsAlive(), 0);
        mfclite::setScript({});
    }
    int run(std::vector<std::string> args, std::vector<std::string> script = {}) {
        mfclite::setScript(script);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which is a by-value copy that lives until
        // run() returns, so the application may even write to them.
        for (auto& a : args) argv.push_back(&a[0]);
        // argv ends with a null pointer as for a real main(), while the count passed on leaves it
        // out.
        argv.push_back(nullptr);
        return mfclite::runApplication(static_cast<int>(args.size()), argv.data());
    }
    static std::vector<std::string> matching(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& e : mfclite::events())
            if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        return out;
    }
    // The dumps the script asked for, in order.
    static std::vector<std::string> dumps() {
        std::vector<std::string> out;
        for (auto& e : mfclite::events())
            if (e.compare(0, 5, "dump\n") == 0) out.push_back(e.substr(5));
        return out;
    }
    // Returns the whole dump line of the first window of this class, or an empty string if there
    // is none; the tests use the empty result to show that a window is absent.
    static std::string line(const std::string& dump, const std::string& cls) {
        size_t at = dump.find("class=\"" + cls + "\"");
        if (at == std::string::npos) return "";
        size_t begin = dump.rfind('\n', at);
        // On the first line of a dump there is no newline before the match, so the line starts at
        // 0; otherwise it starts one past the newline found.
        begin = begin == std::string::npos ? 0 : begin + 1;
        // If no newline follows, find() gives npos and the count becomes huge, which substr() cuts
        // down to the end of the dump.
        return dump.substr(begin, dump.find('\n', at) - begin);
    }
};

TEST_F(PageHost, ShowsTheUrlWithItsHostAsCaption) {
    // The dumps fall at 0 ms, 999 ms and 1,000 ms, just before and just at the timer's due time.
    // The further 5,000 ms would let a timer still running fire five more times.
    EXPECT_EQ(run({"pagehost", "a", "b", "http://H:8080/p"}, {"dump", "wait 999", "dump", "wait 1", "dump", "wait 5000", "close"}), 0);

    // The caption is the host alone: port 8080 and the path are left out and the capital H stays.
    EXPECT_EQ(matching("SetWindowText"), (std::vector<std::string>{"SetWindowText \"H\""}));
    EXPECT_EQ(matching("Navigate"),
              (std::vector<std::string>{"Navigate \"http://H:8080/p\" flags=0 target=- headers=- post=-"}));
    auto d = dumps();
    ASSERT_EQ(d.size(), 4u);  // three asked, one at the close

    // The browser has the placeholder's id, place and size (0, 1, 319 x 192
    // dialog units), takes part in keyboard navigation, and the placeholder is gone.
    CDialog units(IDD_BROWSERWRAPPER_DIALOG);
    // Left, top, right, bottom: the height of 192 starting at 1 gives the bottom edge 193.
    // MapDialogRect turns this into the pixels that the dump shows.
    CRect want(0, 1, 319, 193);
    units.MapDialogRect(want);
    std::string browser = line(d[0], "Shell Embedding");
    EXPECT_NE(browser.find("id=1000 "), std::string::npos) << browser;
    EXPECT_NE(browser.find("rect=" + std::to_string(want.left) + "," + std::to_string(want.top) + "," +
                           std::to_string(want.right) + "," + std::to_string(want.bottom)),
              std::string::npos)
        << browser;
    EXPECT_NE(browser.find("ex=0x10000"), std::string::npos) << browser;
    EXPECT_EQ(line(d[0], "Static"), "");
    EXPECT_NE(line(d[0], "#32770").find("timers=1:1000"), std::string::npos);
    EXPECT_NE(line(d[0], "#32770").find("bigicon=128 smallicon=128"), std::string::npos);

    // Before the second has passed the control's inner windows are untouched;
    // at 1,000 ms the whole first-child chain has the style and the timer is gone.
    for (const char* inner : {"Shell DocObject View", "Internet Explorer_Server", "Internet Explorer_Pane"}) {
        EXPECT_NE(line(d[1], inner).find("ex=0x0"), std::string::npos) << inner;
        EXPECT_NE(line(d[2], inner).find("ex=0x10000"), std::string::npos) << inner;
    }
    EXPECT_EQ(line(d[2], "#32770").find("timers="), std::string::npos);
    EXPECT_EQ(matching("WM_TIMER").size(), 1u) << "the timer fires once";
    EXPECT_EQ(matching("KillTimer"), (std::vector<std::string>{"KillTimer 1"}));
}

TEST_F(PageHost, WithoutAUrlTheCaptionAndAddressAreEmpty) {
    // With the fourth argument missing, caption and navigation still take place, each with an
    // empty string.
    run({"pagehost", "a", "b"});
    EXPECT_EQ(matching("SetWindowText"), (std::vector<std::string>{"SetWindowText \"\""}));
    EXPECT_EQ(matching("Navigate"), (std::vector<std::string>{"Navigate \"\" flags=0 target=- headers=- post=-"}));
    // Without a script the loop runs past the timer, then closes.
    EXPECT_EQ(matching("KillTimer").size(), 1u);
}

TEST_F(PageHost, AnUnparsableUrlIsStillNavigated) {
    // Parsing only supplies the caption; its failure empties the caption but does not stop the
    // navigation.
    run({"pagehost", "1", "2", "not a url"});
    EXPECT_EQ(matching("SetWindowText"), (std::vector<std::string>{"SetWindowText \"\""}));
    EXPECT_EQ(matching("Navigate").size(), 1u);
}

TEST_F(PageHost, WithoutABrowserNothingIsNavigated) {
    // Has to come before run(), because the dialog tries to create its browser during the run.
    mfclite::setBrowserAvailable(false);
    run({"pagehost", "a", "b", "http://h/"}, {"dump", "close"});
    EXPECT_TRUE(matching("Navigate").empty());
    // The timer exists only to treat the browser's inner windows, so without a browser none is
    // started.
    EXPECT_TRUE(matching("SetTimer").empty());
    EXPECT_EQ(line(dumps()[0], "Shell Embedding"), "");
}

TEST_F(PageHost, MinimisedPaintingCentresTheIcon) {
    // The first paint happens while restored and the second while minimised, so the default
    // painting and the drawn icon must each be logged once.
    run({"pagehost", "a", "b", "http://h/"}, {"paint", "minimize", "paint", "dragicon", "close"});
    EXPECT_EQ(matching("paint default").size(), 1u) << "restored: the default painting";
    CDialog units(IDD_BROWSERWRAPPER_DIALOG);
    CRect client(0, 0, 320, 200);
    units.MapDialogRect(client);
    // Centres a 32-pixel icon, with the + 1 rounding an odd remainder up: a client width of 101
    // would give (101 - 32 + 1) / 2 = 35.
    int x = (client.Width() - 32 + 1) / 2, y = (client.Height() - 32 + 1) / 2;
    EXPECT_EQ(matching("DrawIcon"),
              (std::vector<std::string>{"DrawIcon " + std::to_string(x) + " " + std::to_string(y) + " icon=128"}));
    EXPECT_EQ(matching("WM_ICONERASEBKGND").size(), 1u);
    EXPECT_EQ(matching("drag icon="), (std::vector<std::string>{"drag icon=128"}));
}

TEST_F(PageHost, ClosingDeletesTheBrowserOnce) {
    run({"pagehost", "a", "b", "http://h/"}, {"close"});
    EXPECT_EQ(matching("CHtmlView deleted").size(), 1u);
    // Comparing the whole list catches a second release as well as a missing one.
    EXPECT_EQ(matching("IWebBrowser2 Release"), (std::vector<std::string>{"IWebBrowser2 Release 0"}));
}

TEST(PageHostParts, ResourcesAndClassInformation) {
    const DialogTemplate* d = mfclite::findDialog(IDD_BROWSERWRAPPER_DIALOG);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, "Browser Wrapper");
    EXPECT_EQ(d->style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    EXPECT_EQ(d->exStyle, WS_EX_APPWINDOW);
    EXPECT_EQ(d->font, "MS Sans Serif");
    // Must stop the test on failure, since controls[0] is read next.
    ASSERT_EQ(d->controls.size(), 1u);
    EXPECT_EQ(d->controls[0].id, 1000u);
    EXPECT_EQ(d->controls[0].style, WS_CHILD | WS_VISIBLE | WS_GROUP);
    const VersionResource* v = mfclite::findVersion(VS_VERSION_INFO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->strings.at("OriginalFilename"), "pagehost.EXE");
    EXPECT_EQ(v->strings.at("FileVersion"), "1, 0, 0, 1");

    CRuntimeClass* rc = RUNTIME_CLASS(CHtmlCtrl);
    EXPECT_STREQ(rc->m_lpszClassName, "CHtmlCtrl");
    // A class has one runtime-class object, so comparing the addresses is enough to identify the
    // base class.
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CHtmlView));
    // A null creator means that the class is known by name and base but cannot be created through
    // its runtime class.
    EXPECT_EQ(rc->m_pfnCreateObject, nullptr);
}

// A URL without a port gets its scheme's default, 80 or 443, and one without a path gets "/". An
// empty host is refused, and so is port 99999, which exceeds the 65535 that a 16-bit INTERNET_PORT
// can hold.
TEST(PageHostParts, UrlParsing) {
    struct Case {
        const char* url;
        BOOL ok;
        const char* server;
        const char* object;
        int port;
    } cases[] = {{"http://H:8080/p", TRUE, "H", "/p", 8080},
                 {"http://switch.example/index.html", TRUE, "switch.example", "/index.html", 80},
                 {"https://a", TRUE, "a", "/", 443},
                 {"", FALSE, "", "", 0},
                 {"nonsense", FALSE, "", "", 0},
                 {"http://:80/x", FALSE, "", "", 0},
                 {"http://h:99999/", FALSE, "", "", 0}};
    for (const Case& c : cases) {
        DWORD type;
        CString server, object;
        INTERNET_PORT port;
        EXPECT_EQ(AfxParseURL(c.url, type, server, object, port), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(server.str(), c.server);
            EXPECT_EQ(object.str(), c.object);
            EXPECT_EQ(port, c.port);
        } else {
            // After a failure only the server is checked; the other outputs are not looked at.
            EXPECT_TRUE(server.IsEmpty()) << c.url;
        }
    }
}

}  // namespace
