import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.Channels;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;

/**
 * A control connection to the simulated fabric: one command a line, one
 * answer a line. A scenario loaded through it belongs to the connection and
 * goes with it, so the connection stays open while the test runs.
 */
final class SimControl implements AutoCloseable {
    private final SocketChannel channel;
    private final Writer out;
    private final BufferedReader in;

    SimControl(String socket) throws IOException {
        channel = SocketChannel.open(UnixDomainSocketAddress.of(socket));
        out = new OutputStreamWriter(Channels.newOutputStream(channel), StandardCharsets.UTF_8);
        in = new BufferedReader(new InputStreamReader(Channels.newInputStream(channel), StandardCharsets.UTF_8));
    }

    /** Sends one command and answers the simulator's line ("" if it closed). */
    String command(String line) throws IOException {
        out.write(line + "\n");
        out.flush();
        String answer = in.readLine();
        return answer == null ? "" : answer;
    }

    /**
     * Loads a scenario file and answers the words of the simulator's "ok"
     * line (the addresses of the scenario's switches follow "ok" and the
     * scenario's number); a scenario that does not load ends the program.
     */
    String[] load(String scenario) throws IOException {
        String loaded = command("loadfile " + scenario);
        if (!loaded.startsWith("ok ")) {
            System.out.println("FAILED: scenario not loaded: " + loaded);
            System.exit(1);
        }
        return loaded.split(" ");
    }

    @Override
    public void close() throws IOException {
        channel.close();
    }
}
