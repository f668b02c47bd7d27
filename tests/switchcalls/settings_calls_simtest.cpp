// The settings calls against the simulated fabric: what each request carries
// (the switch's journal, pass-through bodies decoded), what the calls hand
// back, the selectors and arguments they refuse without sending, large
// answers that follow on the asynchronous-response channel, and the host
// address announced to the switch.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "rpc/ARPMngr.h"
#include "switchcalls/HostAddress.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/clilib.h"
#include "switchcalls/TypedBlocks.h"

using namespace calltest;

namespace {

// The pass-through body the switch received, decoded from the journal.
struct SentBody {
    // Filled by the XDR decoder, which allocates the variable parts; they live as long as this
    // object, so references into req must not outlast it.
    fc_ng2_req_arg req;
    bool ok = false;
    // req is zeroed first because XDR decoding allocates memory where it finds a null pointer and
    // otherwise writes through the pointer already there.
    explicit SentBody(fsim::JournalEntry const& e) {
        std::memset(&req, 0, sizeof req);
        std::vector<char> bytes;
        std::string hex = e.get("arg.payload");
        // The payload prints as two hex digits and a separator for each byte, hence steps of 3:
        // "0a:ff" gives 0a at 0 and ff at 3. The bound i + 1 keeps a lone trailing digit from
        // being read as a byte.
        for (size_t i = 0; i + 1 < hex.size(); i += 3) bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
        XDR x;
        xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
        // The result is kept in ok, since a constructor cannot report it otherwise.
        ok = xdr_fc_ng2_req_arg(&x, &req);
        xdr_destroy(&x);
    }
    // xdr_free walks the same type description to release what decoding allocated.
    ~SentBody() { xdr_free(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_req_arg), reinterpret_cast<char*>(&req)); }
};

class SettingsCalls : public SwitchCallSim {};

}  // namespace

TEST_F(SettingsCalls, CommandOutputCarriesTheAccessLevelAndTheTransaction) {
    // The login decides the level digit that the library puts in front of the command, and so the
    // text the switch answers.
    open("oper", "oper");  // access level 3
    char* out = nullptr;
    ASSERT_EQ(0, tctGet(handle, kProxyWWN, "supportshow", 0, &out));
    EXPECT_STREQ("supportshow of calls one at level 3\n", out);
    freeMemoryObject(out);
    {
        fsim::JournalEntry e = one(41);
        EXPECT_EQ(0, e.num("arg.value"));
        SentBody body(e);
        ASSERT_TRUE(body.ok);
        tct_get_req_t const& t = body.req.fc_ng2_req_arg_u.tct;
        ASSERT_EQ(16u, t.cmd.cmd_len);  // "3supportshow" and four zero bytes
        EXPECT_EQ(0, std::memcmp(t.cmd.cmd_val, "3supportshow\0\0\0\0", 16));
        EXPECT_EQ(0, t.value);
        EXPECT_EQ(0, t.flag);
    }

    // With a transaction id the output follows as packets to the receiver.
    ASSERT_NE(0, ARPMngr::listenPort());
    // The switch has to know the receiver before it can send packets; without this a request with
    // a transaction id brings no packets.
    ASSERT_EQ(0, rpcEnableArr(handle, 0, ARPMngr::listenPort()));
    clearJournal();
    // Registered before the request goes out, because the packets may arrive before callerWait is
    // reached.
    ARPMngr::expectResponse(17);
    EXPECT_EQ(ORV_ANSWER_FOLLOWS, tctGet(handle, kProxyWWN, "supportshow", 17, &out));
    // The immediate answer holds no text: the status says that it follows, and the output is null.
    EXPECT_EQ(nullptr, out);
    {
        fsim::JournalEntry e = one(41);
        // The transaction id travels twice, in the outer request and in the command's own body,
        // where the flag is now 1 instead of 0.
        EXPECT_EQ(17, e.num("arg.value"));
        SentBody body(e);
        EXPECT_EQ(17, body.req.fc_ng2_req_arg_u.tct.value);
        EXPECT_EQ(1, body.req.fc_ng2_req_arg_u.tct.flag);
    }
    char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0, ARPMngr::callerWait(17, &data, &size, nullptr, 10));
    // The received data is counted, so the string is built with its size; the buffer is then
    // released with free.
    EXPECT_EQ("supportshow of calls one at level 3\n", std::string(data, size));
    std::free(data);

    // A line break would end the command the switch runs: nothing is sent.
    clearJournal();
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, tctGet(handle, kProxyWWN, "supportshow\nreboot", 0, &out));
    EXPECT_TRUE(sent(41).empty());
}

TEST_F(SettingsCalls, SnmpConfigurationAndItsLists) {
    open();
    SnmpInfo* info = nullptr;
    ASSERT_EQ(0, getSnmpInfo(handle, kProxyWWN, &info));
    EXPECT_STREQ("switch calls one", info->sysDescription);
    // A list without entries is a count of 0 and a null pointer, so callers must go by the count
    // before reading it.
    EXPECT_EQ(0, info->communityCount);
    EXPECT_EQ(nullptr, info->communities);  // a switch without communities
    freeSnmpInfo(info);

    // The selector decides how the value argument is read: 3 takes a text, while 7 and 8 take an
    // array whose length is the last argument.
    EXPECT_EQ(0, setSnmpInfo(handle, kProxyWWN, 3, reinterpret_cast<intptr_t>("rack 7"), 0));
    SnmpCommunity communities[2] = {{"public", 1, "read"}, {"private", 2, "write"}};
    EXPECT_EQ(0, setSnmpInfo(handle, kProxyWWN, 7, reinterpret_cast<intptr_t>(communities), 2));
    ASSERT_EQ(0, getSnmpInfo(handle, kProxyWWN, &info));
    EXPECT_STREQ("rack 7", info->sysLocation);
    ASSERT_EQ(2, info->communityCount);
    // Index 1 is checked, so the whole array went across and not just its first element.
    EXPECT_STREQ("private", info->communities[1].name);
    EXPECT_STREQ("write", info->communities[1].text);
    // Setting the communities left the other list alone; it stays null until selector 8 fills it.
    EXPECT_EQ(nullptr, info->access);
    // The structure comes with lists of its own and is released through freeSnmpInfo, not
    // freeMemoryObject.
    freeSnmpInfo(info);
    SnmpAccess access[1] = {{"10.0.0.0", 1}};
    EXPECT_EQ(0, setSnmpInfo(handle, kProxyWWN, 8, reinterpret_cast<intptr_t>(access), 1));
    ASSERT_EQ(0, getSnmpInfo(handle, kProxyWWN, &info));
    ASSERT_EQ(1, info->accessCount);
    EXPECT_STREQ("10.0.0.0", info->access[0].name);
    freeSnmpInfo(info);

    clearJournal();
    // 9 is past the selectors in use here, and is refused before anything is sent.
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setSnmpInfo(handle, kProxyWWN, 9, 0, 0));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setSnmpInfo(handle, kProxyWWN, 2, 0, 0));  // a text without text
    EXPECT_TRUE(sent(41).empty());
}

TEST_F(SettingsCalls, AlertSettingsPlaceTheSelectorsField) {
    open();
    // For the mail settings selector 1 takes the address as a pointer and selector 2 the status as
    // a plain number. Reading both back shows that the second call did not disturb the first.
    EXPECT_EQ(0, setKtEmail(handle, kProxyWWN, 5, 1, reinterpret_cast<intptr_t>("ops@example.org")));
    EXPECT_EQ(0, setKtEmail(handle, kProxyWWN, 5, 2, 1));
    KtEmailInfo* mail = nullptr;
    ASSERT_EQ(0, getKtEmail(handle, kProxyWWN, 5, &mail));
    EXPECT_EQ(5, mail->thresholdClass);
    EXPECT_STREQ("ops@example.org", mail->address);
    EXPECT_EQ(1, mail->status);
    freeMemoryObject(mail);

    // Selector 8 sends the caller's whole record: the switch sees its words.
    KtFruCfg whole = {4, 7, 8, {1, 2, 3, 4, 5}};
    clearJournal();
    // The keys 1 and 2 and the selector 8 given here do not reach the switch as such: the record's
    // own 4, 7 and 8 do. In the request the two keys come first, so the record's five values
    // follow at indexes 2 to 6.
    EXPECT_EQ(0, setKtFruCfg(handle, kProxyWWN, 1, 2, 8, reinterpret_cast<intptr_t>(&whole)));
    {
        SentBody body(one(41));
        kt_frucfg_struct_t const& f = body.req.fc_ng2_req_arg_u.kt_frucfg;
        EXPECT_EQ(4u, f.selector);
        EXPECT_EQ(7, f.values[0]);
        EXPECT_EQ(8, f.values[1]);
        EXPECT_EQ(5, f.values[6]);
    }
    EXPECT_EQ(0, setKtFruCfg(handle, kProxyWWN, 1, 2, 3, 42));
    KtFruCfg* cfg = nullptr;
    ASSERT_EQ(0, getKtFruCfg(handle, kProxyWWN, 1, 2, &cfg));
    // The answer names the key it was asked for, not the 7 from the record sent before.
    EXPECT_EQ(1, cfg->firstKey);
    EXPECT_EQ(42, cfg->values[2]);  // selector 3 is the third value
    freeMemoryObject(cfg);

    ASSERT_TRUE(sim.modify(proxy, "set frucfg-answer -22"));
    // The switch's own codes are translated: -22 becomes -104, and -21 below becomes -106.
    EXPECT_EQ(-104, setKtFruCfg(handle, kProxyWWN, 1, 2, 6, 0));
    ASSERT_TRUE(sim.modify(proxy, "set frucfg-answer -21"));
    EXPECT_EQ(-106, setKtFruCfg(handle, kProxyWWN, 1, 2, 6, 0));
    clearJournal();
    // Selector 8 is the whole record and 10 is refused; for mail, 3 is already out of range.
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setKtFruCfg(handle, kProxyWWN, 1, 2, 10, 0));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setKtEmail(handle, kProxyWWN, 5, 3, 0));
    EXPECT_TRUE(sent(41).empty());
}

TEST_F(SettingsCalls, LogLevelChassisAndPicture) {
    open();
    // Selector 1 is the one that carries a level; the 4 is read back below.
    EXPECT_EQ(0, setLogLevel(handle, kProxyWWN, 1, 4));
    LogLevelInfo* level = nullptr;
    ASSERT_EQ(0, getLogLevel(handle, kProxyWWN, &level));
    EXPECT_EQ(4, level->level);
    freeMemoryObject(level);
    clearJournal();
    EXPECT_EQ(0, setLogLevel(handle, kProxyWWN, 2, 9));  // the selector alone: the level is not sent
    {
        SentBody body(one(41));
        EXPECT_EQ(2u, body.req.fc_ng2_req_arg_u.loglevel.selector);
        // The caller passed 9, but the request holds 0, so the level is left out for this
        // selector.
        EXPECT_EQ(0, body.req.fc_ng2_req_arg_u.loglevel.level);
    }

    EXPECT_EQ(0, setChassis(handle, kProxyWWN, "chassis seven"));
    char* text = nullptr;
    ASSERT_EQ(0, getChassis(handle, kProxyWWN, &text));
    EXPECT_STREQ("chassis seven", text);
    freeMemoryObject(text);
    ASSERT_TRUE(sim.modify(proxy, "set chassis-answer 5"));
    // The arguments are valid here; the result is made from the status the switch was told to
    // answer.
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setChassis(handle, kProxyWWN, "refused"));

    void* gif = nullptr;
    int length = 0, width = 0, height = 0;
    ASSERT_EQ(0, getSwitchGIF(handle, kProxyWWN, &gif, &length, &width, &height));
    // The picture is binary data, so its length comes from the call and not from a terminator.
    EXPECT_EQ("GIF89acalls one", std::string(static_cast<char*>(gif), static_cast<size_t>(length)));
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    freeMemoryObject(gif);
}

TEST_F(SettingsCalls, ManagementServerSettings) {
    open();
    int version = 0;
    ASSERT_TRUE(sim.modify(proxy, "set api-version 7"));
    EXPECT_EQ(0, getAPIversion(handle, kProxyWWN, &version));
    EXPECT_EQ(7, version);

    clearJournal();
    // -1 is no valid answer here, so the 1 below must have been written by the call.
    int dzb = -1;
    EXPECT_EQ(0, setZoneInfo_DefaultZoningBehavior(handle, kProxyWWN, 1));
    // A null name is allowed for this query and is sent as eight zero bytes, where the setting
    // above names the switch.
    EXPECT_EQ(0, getZoneInfo_DefaultZoningBehavior(handle, nullptr, &dzb));
    EXPECT_EQ(1, dzb);
    auto requests = sent(40);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("10:00:00:05:1e:00:0c:01", requests[0].get("arg.dzb.wwn"));
    EXPECT_EQ("00:00:00:00:00:00:00:00", requests[1].get("arg.dzb.wwn"));  // a null WWN

    PortAvailabilityReply* avail = nullptr;
    ASSERT_EQ(0, portAvailabilityInfo(handle, kPort1WWN, &avail));
    EXPECT_EQ(1u, avail->value);
    EXPECT_EQ(50u, avail->counters[4]);
    freeMemoryObject(avail);
    unsigned char unknown[8] = {0x20, 9, 9, 9, 9, 9, 9, 9};
    // A port the switch does not know gives the switch's status, and the pointer released just
    // above is cleared.
    EXPECT_EQ(-21, portAvailabilityInfo(handle, unknown, &avail));
    EXPECT_EQ(nullptr, avail);

    // Only a route the switch holds can be removed.
    EXPECT_NE(0, deleteStaticRoute(handle, kPort1WWN, kProxyWWN));
    unsigned char exitPort[8] = {0x20, 2, 0x00, 0x05, 0x1e, 0x0c, 0x01, 0x00};
    // Adds the route that the next call removes. Setting takes three names, entry port, exit port
    // and destination; removal names only the first and the last.
    ASSERT_EQ(0, dscSetStaticRoute(handle, kPort1WWN, exitPort, kProxyWWN));
    clearJournal();
    EXPECT_EQ(0, deleteStaticRoute(handle, kPort1WWN, kProxyWWN));
    fsim::JournalEntry e = one(40);
    EXPECT_EQ("20:01:00:05:1e:0c:01:00", e.get("route.first"));
    EXPECT_EQ("10:00:00:05:1e:00:0c:01", e.get("route.second"));

    int mode = 0;
    EXPECT_EQ(0, getZoneInfo_ZoneEnforcementMode(handle, "cfg", &mode));
    EXPECT_EQ(1, mode);

    SnmpCommunityText community;
    // Clears the whole fixed-size text, so that no stray bytes follow the community name.
    std::memset(&community, 0, sizeof community);
    community.value = 3;
    std::strcpy(community.text, "secret-ro");
    clearJournal();
    EXPECT_EQ(0, setSNMPCommunityStr(handle, &community));
    EXPECT_EQ("secret-ro", one(125).get("community"));
}

TEST_F(SettingsCalls, LogsFollowAsPacketsAndStabilityIsRead) {
    open();
    // An id alone is not enough for packets: until a receiver is announced, the same call returns
    // plain success.
    EXPECT_EQ(0, logGet(handle, kProxyWWN, 2, 0, 0, 0, 18));  // no receiver announced: nothing follows
    ASSERT_EQ(0, rpcEnableArr(handle, 0, ARPMngr::listenPort()));
    // Each request uses an id of its own, 19 here and 20 below, so the answers cannot be taken for
    // one another.
    ARPMngr::expectResponse(19);
    EXPECT_EQ(ORV_ANSWER_FOLLOWS, logGet(handle, kProxyWWN, 2, 0, 0, 0, 19));
    char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0, ARPMngr::callerWait(19, &data, &size, nullptr, 10));
    EXPECT_EQ("log 2 of calls one\n", std::string(data, size));
    std::free(data);
    // The proxy answers for the switch the request names.
    unsigned char second[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x0c, 0x02};
    ARPMngr::expectResponse(20);
    // The request goes through the same login but names the second switch, and the text that
    // arrives speaks of "calls two".
    EXPECT_EQ(ORV_ANSWER_FOLLOWS, logGet(handle, second, 0, 0, 0, 0, 20));
    data = nullptr;
    ASSERT_EQ(0, ARPMngr::callerWait(20, &data, &size, nullptr, 10));
    EXPECT_EQ("log 0 of calls two\n", std::string(data, size));
    std::free(data);

    ASSERT_TRUE(sim.modify(proxy, "set stability 4,5,6"));
    int values[3] = {0, 0, 0};
    EXPECT_EQ(0, getFabricStability(handle, values));
    EXPECT_EQ(4, values[0]);
    EXPECT_EQ(6, values[2]);
    // Forces one failing answer; the settings made above stay in place.
    sim.overrideStatus(proxy, 165, -86, 1);
    // Puts 0 over the 4 from the successful call, so a copy made despite the failure would show.
    values[0] = 0;
    EXPECT_EQ(-86, getFabricStability(handle, values));
    EXPECT_EQ(0, values[0]);  // copied only on success
}

// A host with several addresses: the one that faces the proxy switch.
uint32_t severalAddresses(int* several) {
    *several = 1;
    return htonl(0x0a000001);  // 10.0.0.1
}

TEST_F(SettingsCalls, AnnouncesTheAddressFacingTheProxySwitch) {
    open();
    // Says that the host has several addresses, which makes the call ask the side of the proxy
    // connection instead of taking 10.0.0.1.
    setHostInfoQuery(&severalAddresses);
    uint32_t address = 0;
    EXPECT_EQ(0, getHostAddress(handle, &address));
    char text[INET_ADDRSTRLEN];
    // The address that faces the simulated switch reads the same as the switch's own, so it can be
    // compared with proxy.
    EXPECT_STREQ(proxy.c_str(), inet_ntop(AF_INET, &address, text, sizeof text));

    clearJournal();
    EXPECT_EQ(0, rpcEnableArr(handle, htonl(0x0a000001), 4321));  // the local address given is not used
    EXPECT_EQ(proxy + ":4321", one(151).get("arr"));
    // The query is shared by the whole process; the checks above do not end the test early, so it
    // is put back here.
    setHostInfoQuery(nullptr);
}
