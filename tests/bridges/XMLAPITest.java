import com.vestrel.orvapi.XMLAPI;

import java.util.ArrayList;
import java.util.List;

/**
 * The Java XML bridge end to end, run with -Xcheck:jni against the simulated
 * fabric: start the library, append proxies (one with a user name outside
 * the Basic Multilingual Plane), list them, discover both fabrics of the
 * scenario and stop, all into one StringBuffer, compared byte for byte; then
 * the edge cases of the bridge and requests from several threads.
 *
 *   java -Djava.library.path=... -cp orvxml20.jar:xmlapi_test.jar XMLAPITest control-socket scenario-file
 */
public class XMLAPITest {
    private static int failures = 0;

    private static void check(boolean condition, String what) {
        if (!condition) {
            ++failures;
            System.out.println("FAILED: " + what);
        }
    }

    private static void checkEquals(String expected, String actual, String what) {
        if (!expected.equals(actual)) {
            ++failures;
            System.out.println("FAILED: " + what + "\n--- expected\n" + expected + "\n--- actual\n" + actual);
        }
    }

    private static String request(String command, String body) {
        return "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>" + command + "</MsgType>" + body
            + "</TEQRequest>";
    }

    private static String answer(String echo, String payload) {
        return "<?xml version='1.0' encoding='utf-8'?>\n<TEQResponse>\n<Date>D</Date>\n<EchoMsgType>" + echo
            + "</EchoMsgType>\n" + payload + "</TEQResponse>\n";
    }

    private static String fault(String name, int code) {
        return "<Fault>\n<DetailString>" + name + "</DetailString>\n<TEQErrorCode>" + code
            + "</TEQErrorCode>\n</Fault>\n";
    }

    private static String entry(String host, String user, String password) {
        return "<OrvAPI_ProxyEntry pcHostName='" + host + "' pcUser='" + user + "' pcPassword='" + password + "'/>";
    }

    private static String line(String host, String user) {
        return "<OrvAPI_ProxyEntry pcHostName=\"" + host + "\" pcUser=\"" + user + "\" pcPassword=\"\" />\n";
    }

    private static String withoutDate(CharSequence text) {
        return text.toString().replaceAll("<Date>[^<]*</Date>", "<Date>D</Date>");
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.out.println("usage: XMLAPITest control-socket scenario-file");
            System.exit(2);
        }
        try (SimControl control = new SimControl(args[0])) {
            String[] words = control.load(args[1]);
            String blue1 = words[2];
            String red1 = words[4];
            String red2 = words[5];
            String dead = "127.0." + words[1] + ".99";
            check(control.command("addr-add " + dead).startsWith("ok"), "addr-add " + dead);
            // A switch name with markup characters, a Latin-1 byte, a control
            // character and a character outside the BMP.
            check(control.command("modify " + red2 + " name \"A&\\\"<\\xe9\\x01\\xf0\\x9f\\x98\\x80\"").startsWith("ok"),
                  "modify " + red2 + " name");

            run(blue1, red1, red2, dead);
        }
        if (failures > 0) {
            System.out.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("all checks passed");
    }

    private static void run(String blue1, String red1, String red2, String dead) throws Exception {
        XMLAPI api = new XMLAPI();
        check(api.initializeCommand(), "initializeCommand");
        String user = "op\uD83D\uDE00";  // "op" and U+1F600, outside the BMP

        StringBuffer buffer = new StringBuffer();
        String[] requests = {
            request("OrvAPI_InitializeOrvaneAPI", ""),
            request("OrvAPI_AppendProxyEntry",
                entry(blue1, "admin", "password") + entry(dead, "admin", "password")
                    + entry(red1, "admin", "password") + entry(red2, user, "x") + entry(red1, "admin", "password")),
            request("OrvAPI_ListProxyEntries", ""),
            request("OrvAPI_DiscoverFabrics", ""),
            request("OrvAPI_ShutdownOrvaneAPI", ""),
        };
        for (String r : requests)
            check(api.processCommand(r, buffer), "processCommand " + r);

        String expected = answer("OrvAPI_InitializeOrvaneAPI", "")
            + answer("OrvAPI_AppendProxyEntry", "<OrvAPI_ProxyEntry pcHost=\"" + red1 + "\" >"
                + fault("ERR_ENTRY_PRESENT", -200) + "</OrvAPI_ProxyEntry>")
            + answer("OrvAPI_ListProxyEntries",
                line(blue1, "admin") + line(dead, "admin") + line(red1, "admin") + line(red2, user))
            + answer("OrvAPI_DiscoverFabrics",
                "<structFabIdentities>\n"
                + "<OrvAPI_FabricIdentity>\n"
                + "<structFabSig structFabricOID=\"0009100000051e000a00\" >\n"
                + "<structSwitchOIDs>0002100000051e000a01</structSwitchOIDs>\n"
                + "<structSwitchOIDs>0002100000051e000a02</structSwitchOIDs>\n"
                + "<structSwitchOIDs>0002100000051e000a03</structSwitchOIDs>\n"
                + "</structFabSig>\n"
                + line(red1, "admin") + line(red2, user)
                + "</OrvAPI_FabricIdentity>\n"
                + "<OrvAPI_FabricIdentity>\n"
                + "<structFabSig structFabricOID=\"0009200000051e000b00\" >\n"
                + "<structSwitchOIDs>0002100000051e000b01</structSwitchOIDs>\n"
                + "<structSwitchOIDs>0002100000051e000b02</structSwitchOIDs>\n"
                + "</structFabSig>\n"
                + line(blue1, "admin")
                + "</OrvAPI_FabricIdentity>\n"
                + "</structFabIdentities>\n"
                + "<structUnreachableEntries>\n" + line(dead, "admin") + "</structUnreachableEntries>\n"
                + "<structUnstableEntries>\n</structUnstableEntries>\n")
            + answer("OrvAPI_ShutdownOrvaneAPI", "");
        checkEquals(expected, withoutDate(buffer), "one buffer of five answers");

        // A first session: opened by the red fabric's identifier, its own
        // record and the switch listing, then every session closed (the
        // library shuts down with them).
        StringBuffer session = new StringBuffer();
        String[] sessionRequests = {
            request("OrvAPI_InitializeOrvaneAPI", ""),
            request("OrvAPI_AppendProxyEntry", entry(red1, "admin", "password")),
            request("OrvAPI_DiscoverFabrics", ""),
            request("EstablishFabricSession", "<ObjectReference>0009100000051e000a00</ObjectReference>"
                + "<Login name='admin' password='password'/>"),
            request("GetObjectsByType", "<ObjectType>68</ObjectType>"),
            request("GetObjectsByType", "<ObjectReference>0009100000051e000a00</ObjectReference>"
                + "<ObjectType>2</ObjectType>"),
            request("CloseFabricSessions", ""),
            request("GetObjects", "<ObjectReference>0044100000051e000a00</ObjectReference>"),
        };
        for (String r : sessionRequests)
            check(api.processCommand(r, session), "processCommand " + r);
        String answers = session.toString();
        check(answers.matches("(?s).*<Fabric OID=\"0009100000051e000a00\" SessionID=\"0x[0-9a-f]+\" />\n.*"),
            "the session's fabric line: " + answers);
        check(answers.contains("<Objects>\n<Session ObjType=\"0x44\" OID=\"0044100000051e000a00\""),
            "the session's own record");
        // The odd name: markup as references, the Latin-1 byte as its
        // reference, the control character as "?", U+1F600 as its surrogates.
        check(answers.contains(" SwitchName=\"A&#x26;&#x22;&#x3c;&#xe9;?\uD83D\uDE00\" "),
            "the odd switch name in the switch listing: " + answers);
        check(answers.contains("<EchoMsgType>GetObjectsByType</EchoMsgType>")
            && answers.contains("<EchoMsgType>CloseFabricSessions</EchoMsgType>\n</TEQResponse>"),
            "the switch listing and the close");
        check(answers.endsWith(fault("ERR_API_NOT_INITIALIZED", -98) + "</TEQResponse>\n"),
            "after the close the library is down: " + answers);
        check(!answers.contains("password\""), "no password in the answers");

        // The bridge's edge cases.
        StringBuffer more = new StringBuffer();
        check(!api.processCommand(request("Exit", ""), null), "a null buffer gives false");
        check(api.processCommand(request("Exit", ""), more) && more.length() == 0, "Exit appends nothing");
        check(!api.processCommand(null, more), "a null request gives false");
        check(more.toString().contains("<EchoMsgType>DocumentError(missing XML header)</EchoMsgType>"),
            "a null request is an empty text");
        int before = more.length();
        check(!api.processCommand("<?xml version='1.0'?><TEQRequest></Bad></TEQRequest>", more),
            "a document error gives false");
        check(more.substring(before).contains("<TEQErrorCode>-91</TEQErrorCode>"),
            "the document error's answer is appended all the same");

        // Several threads at once, each with a buffer of its own.
        List<Thread> threads = new ArrayList<>();
        List<String> problems = java.util.Collections.synchronizedList(new ArrayList<>());
        for (int t = 0; t < 4; ++t) {
            Thread thread = new Thread(() -> {
                StringBuffer own = new StringBuffer();
                for (int i = 0; i < 20; ++i) {
                    if (!api.processCommand(request("FaultResponse", ""), own))
                        problems.add("a request failed");
                }
                String one = answer("FaultResponse", "");
                if (!withoutDate(own).equals(one.repeat(20)))
                    problems.add("answers of one thread mixed up");
            });
            threads.add(thread);
            thread.start();
        }
        for (Thread thread : threads)
            thread.join();
        check(problems.isEmpty(), "threads: " + problems);

        hostile(api);
    }

    // Hostile requests end with their document error and the virtual machine
    // lives: a document type declaration with an internal subset (a choice of
    // 10,000 names once ended the virtual machine), a request of 100 MB and
    // one of a million nested elements (both beyond the largest request).
    private static void hostile(XMLAPI api) {
        StringBuilder choice = new StringBuilder("<?xml version='1.0'?>\n<!DOCTYPE TEQRequest [<!ELEMENT TEQRequest (n0");
        for (int i = 1; i < 10000; ++i)
            choice.append("|n").append(i);
        choice.append(")>]>\n<TEQRequest><MsgType>FaultResponse</MsgType></TEQRequest>");
        String nested = "<?xml version='1.0'?>" + "<a>".repeat(1000000) + "</a>".repeat(1000000);
        String huge = request("FaultResponse", "x".repeat(100 * 1000 * 1000));
        String[][] cases = {
            {choice.toString(), "error the document type declaration has an internal subset, which no request may carry"},
            {nested, "the request of 7000021 bytes is larger than the 2097152 bytes accepted"},
            {huge, "bytes is larger than the 2097152 bytes accepted"},
        };
        for (String[] c : cases) {
            StringBuffer answer = new StringBuffer();
            check(!api.processCommand(c[0], answer), "a hostile request gives false: " + c[1]);
            String text = answer.toString();
            check(text.contains("<EchoMsgType>DocumentError</EchoMsgType>") && text.contains("<TEQErrorCode>-91</TEQErrorCode>")
                && text.contains(c[1]), "the document error of a hostile request: " + text);
        }
        // The bridge goes on answering.
        StringBuffer after = new StringBuffer();
        check(api.processCommand(request("FaultResponse", ""), after)
            && withoutDate(after).equals(answer("FaultResponse", "")), "an answer after the hostile requests");
    }
}
