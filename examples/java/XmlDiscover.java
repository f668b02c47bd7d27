import com.vestrel.orvapi.XMLAPI;

/**
 * XmlDiscover: the XML command interface from Java. Starts the library,
 * appends the proxy switches, discovers the fabrics behind them and stops
 * the library, printing each request's answer.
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
        String[][] steps = {
            {"start the library", request("OrvAPI_InitializeOrvaneAPI", "")},
            {"append the proxy switches", request("OrvAPI_AppendProxyEntry", entries.toString())},
            {"discover", request("OrvAPI_DiscoverFabrics", "")},
            {"stop the library", request("OrvAPI_ShutdownOrvaneAPI", "")},
        };
        XMLAPI api = new XMLAPI();
        if (!api.initializeCommand()) {
            System.err.println("the XML parser could not be prepared");
            System.exit(1);
        }
        boolean allOk = true;
        for (String[] step : steps) {
            StringBuffer answer = new StringBuffer();
            boolean ok = api.processCommand(step[1], answer);
            allOk &= ok && answer.indexOf("<Fault>") < 0;
            System.out.println("== " + step[0] + (ok ? "" : " (refused)"));
            System.out.print(answer);
        }
        System.exit(allOk ? 0 : 1);
    }
}
