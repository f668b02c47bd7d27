import com.vestrel.orvapi.XMLAPI;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Eight Java threads list every object of one session through the XML
 * bridge at once (GetAllObjects, each with a buffer of its own), while a
 * ninth synchronises the session; run with -Xcheck:jni against the simulated
 * fabric of a scenario whose switches have port modules. Every answer is a
 * whole listing of the session's ports; the virtual machine lives.
 *
 *   java -Djava.library.path=... -cp orvxml20.jar:xmlapi_threads_test.jar XMLAPIThreadsTest control-socket scenario-file [rounds]
 */
public class XMLAPIThreadsTest {
    private static String request(String command, String body) {
        return "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>" + command + "</MsgType>" + body
            + "</TEQRequest>";
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 2) {
            System.out.println("usage: XMLAPIThreadsTest control-socket scenario-file [rounds]");
            System.exit(2);
        }
        int rounds = args.length > 2 ? Integer.parseInt(args[2]) : 10;
        List<String> problems = Collections.synchronizedList(new ArrayList<>());
        try (SimControl control = new SimControl(args[0])) {
            run(control.load(args[1])[2], rounds, problems);
        }
        if (!problems.isEmpty()) {
            System.out.println("FAILED: " + problems.size() + " problem(s), the first: " + problems.get(0));
            System.exit(1);
        }
        System.out.println("all checks passed");
    }

    private static void run(String proxy, int rounds, List<String> problems) throws Exception {
        XMLAPI api = new XMLAPI();
        if (!api.initializeCommand()) problems.add("initializeCommand");
        StringBuffer opened = new StringBuffer();
        api.processCommand(request("OrvAPI_InitializeOrvaneAPI", ""), opened);
        api.processCommand(request("OrvAPI_EstablishFabricSessionEx",
            "<Switch IPaddress='" + proxy + "' LoginName='admin' Password='password'/>"), opened);
        Matcher session = Pattern.compile("<Session OID=\"([0-9a-f]+)\" SessionID=\"(0x[0-9a-f]+)\"").matcher(opened);
        if (!session.find()) {
            problems.add("no session: " + opened);
            return;
        }
        String sessionElement = "<Session OID='" + session.group(1) + "' SessionID='" + session.group(2) + "'/>";

        // The ports every listing holds (the scenario's, by their WWN digits).
        String[] ports = {"0001200000051e630100", "0001200300051e630100", "0001200000051e630200"};
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < 8; ++t) {
            Thread thread = new Thread(() -> {
                for (int i = 0; i < rounds; ++i) {
                    StringBuffer own = new StringBuffer();
                    api.processCommand(request("GetAllObjects", ""), own);
                    String text = own.toString();
                    if (!text.contains("<EchoMsgType>GetAllObjects</EchoMsgType>") || !text.endsWith("</TEQResponse>\n"))
                        problems.add("not a whole answer: " + text);
                    for (String port : ports)
                        if (!text.contains("OID=\"" + port + "\""))
                            problems.add("port " + port + " missing: " + text);
                }
            });
            threads.add(thread);
        }
        AtomicBoolean listing = new AtomicBoolean(true);
        Thread syncer = new Thread(() -> {
            while (listing.get()) {
                StringBuffer own = new StringBuffer();
                api.processCommand(request("OrvAPI_SyncSession", sessionElement), own);
                if (!own.toString().endsWith("</TEQResponse>\n"))
                    problems.add("not a whole synchronisation answer: " + own);
            }
        });
        syncer.start();
        for (Thread thread : threads)
            thread.start();
        for (Thread thread : threads)
            thread.join();
        listing.set(false);
        syncer.join();
        StringBuffer closed = new StringBuffer();
        api.processCommand(request("OrvAPI_ShutdownOrvaneAPI", ""), closed);
        if (closed.toString().contains("<Fault>"))
            problems.add("shutdown: " + closed);
    }
}
