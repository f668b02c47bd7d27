import com.vestrel.orvapi.XMLAPI;

/**
 * XmlDiscover: the XML command interface from Java. Starts the library,
 * appends the proxy switches, discovers the fabrics behind them, opens a
 * session on the first fabric found, lists its switches, closes the session
 * and stops the library. It prints a line or two per step (the fabrics and
 * their switches, the session, its switches with their names and roles, the
 * close); the whole answer only of a step that failed. docs/xml.md gives
 * every request and answer of the interface.
 *
 *   java -Djava.library.path=<folder of liborvxml20.so> -cp orvxml20.jar:xmldiscover.jar \
 *       XmlDiscover <user> <password> <proxy-address> [<proxy-address> ...]
 */
public class XmlDiscover {
    // A text as an XML attribute value.
    private static String attr(String text) {
        return text.replace("&", "&amp;").replace("<", "&lt;").replace("\"", "&quot;").replace("'", "&apos;");
    }

    private static String request(String command, String body) {
        return "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>" + command + "</MsgType>" + body
            + "</TEQRequest>";
    }

    // The text between the first start marker and the end marker after it; null when absent.
    private static String between(String text, String start, String end) {
        int from = text.indexOf(start);
        if (from < 0)
            return null;
        from += start.length();
        int to = text.indexOf(end, from);
        return to < 0 ? null : text.substring(from, to);
    }

    // Every value of an attribute in the text, in order.
    private static java.util.List<String> all(String text, String attribute) {
        java.util.List<String> out = new java.util.ArrayList<>();
        String start = " " + attribute + "=\"";
        for (int from = text.indexOf(start); from >= 0; from = text.indexOf(start, from)) {
            from += start.length();
            int to = text.indexOf('"', from);
            if (to < 0)
                break;
            out.add(text.substring(from, to));
        }
        return out;
    }

    // Runs one request: the answer, or null when the request was refused or
    // (when strict) answered with a fault, whose whole answer is printed.
    private static String step(XMLAPI api, String what, String request, boolean strict) {
        StringBuffer answer = new StringBuffer();
        boolean ok = api.processCommand(request, answer);
        boolean good = ok && (!strict || answer.indexOf("<Fault>") < 0);
        System.out.println(what + (good ? "" : ok ? ": failed" : ": refused"));
        if (!good)
            System.out.print(answer);
        return good ? answer.toString() : null;
    }

    public static void main(String[] args) {
        if (args.length < 3) {
            System.err.println("usage: XmlDiscover <user> <password> <proxy-address> [<proxy-address> ...]");
            System.exit(2);
        }
        StringBuilder entries = new StringBuilder();
        for (int i = 2; i < args.length; ++i) {
            entries.append("<OrvAPI_ProxyEntry pcHostName=\"").append(attr(args[i]))
                .append("\" pcUser=\"").append(attr(args[0]))
                .append("\" pcPassword=\"").append(attr(args[1])).append("\"/>");
        }
        XMLAPI api = new XMLAPI();
        if (!api.initializeCommand()) {
            System.err.println("the XML parser could not be prepared");
            System.exit(1);
        }
        boolean allOk = step(api, "start the library", request("OrvAPI_InitializeOrvaneAPI", ""), true) != null;
        allOk &= step(api, "append the proxy switches", request("OrvAPI_AppendProxyEntry", entries.toString()),
            true) != null;
        String found = step(api, "discover", request("OrvAPI_DiscoverFabrics", ""), true);
        allOk &= found != null;
        String fabric = found == null ? null : between(found, "structFabricOID=\"", "\"");
        if (found != null) {
            for (String identity : found.split("<OrvAPI_FabricIdentity>")) {
                String oid = between(identity, "structFabricOID=\"", "\"");
                if (oid == null)
                    continue;
                int switches = identity.split("<structSwitchOIDs>", -1).length - 1;
                System.out.println("  fabric " + oid + ": " + switches + " switch(es)");
            }
            String unreachable = between(found, "<structUnreachableEntries>", "</structUnreachableEntries>");
            if (unreachable != null)
                for (String host : all(unreachable, "pcHostName"))
                    System.out.println("  unreachable proxy " + host);
        }
        if (fabric != null) {
            String opened = step(api, "open a session on " + fabric, request("EstablishFabricSession",
                "<ObjectReference>" + fabric + "</ObjectReference><Login name=\"" + attr(args[0]) + "\" password=\""
                    + attr(args[1]) + "\"/>"), true);
            String session = opened == null ? null : between(opened, "SessionID=\"", "\"");
            allOk &= session != null;
            if (session != null) {
                System.out.println("  session " + session);
                // Switches whose records cannot be built are listed as Error elements.
                String listed = step(api, "list its switches", request("GetObjectsByType",
                    "<ObjectReference SessionID=\"" + session + "\">" + fabric
                        + "</ObjectReference><ObjectType>2</ObjectType>"), false);
                allOk &= listed != null;
                if (listed != null) {
                    java.util.List<String> names = all(listed, "SwitchName"), wwns = all(listed, "WWN"),
                        roles = all(listed, "SwitchRole");
                    for (int i = 0; i < names.size(); ++i) {
                        int role = i < roles.size() ? Integer.decode(roles.get(i)) : 0;
                        System.out.println("  switch " + names.get(i) + " " + (i < wwns.size() ? wwns.get(i) : "")
                            + (role == 566 ? " principal" : role == 567 ? " online" : " not online"));
                    }
                }
                allOk &= step(api, "close the session", request("CloseFabricSession", "<ObjectReference SessionID=\""
                    + session + "\">" + fabric + "</ObjectReference>"), true) != null;
            }
        }
        allOk &= step(api, "stop the library", request("OrvAPI_ShutdownOrvaneAPI", ""), true) != null;
        System.exit(allOk ? 0 : 1);
    }
}
