import com.vestrel.ternoval.mbeans.clientmanagement.WinNTLoginModule;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

// The logon check from Java on OpenJDK 17 (run with -Xcheck:jni), against the
// test security package: accounts CORP\alice/Secret1 and bob/pw2, guest on.
// Prints "PASS" when every case holds, exits 1 otherwise.
public class WinLogonTest {
    static int failures = 0;

    static void expect(boolean got, boolean want, String what) {
        if (got != want) {
            System.out.println("FAIL " + what + ": got " + got);
            failures++;
        }
    }

    public static void main(String[] args) throws Exception {
        WinNTLoginModule m = new WinNTLoginModule();
        expect(m.LogonUser("alice", "CORP", "Secret1"), true, "right password");
        expect(m.LogonUser("alice", "CORP", "wrong"), false, "wrong password");
        expect(m.LogonUser("alice", null, "Secret1"), true, "null domain");
        expect(m.LogonUser(null, "CORP", "Secret1"), false, "null user");
        expect(m.LogonUser("alice", "CORP", null), false, "null password");
        expect(m.LogonUser("", "CORP", ""), false, "empty credentials");
        expect(m.LogonUser("mallory", "CORP", "anything"), false, "guest login");
        expect(m.LogonUser("Guest", "HOST", "anything"), false, "the guest account asked by its name");
        expect(m.LogonUser("guest", null, "x"), false, "the guest account without a domain");
        expect(m.LogonUser("\u00e9mile", "CORP", "x"), false, "non-ASCII user");

        AtomicInteger wrong = new AtomicInteger();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < 8; t++) {
            final int id = t;
            Thread th = new Thread(() -> {
                for (int i = 0; i < 50; i++) {
                    boolean good = (i + id) % 4 != 0;
                    boolean r = m.LogonUser(good ? "alice" : "bob", good ? "CORP" : null, good ? "Secret1" : "bad");
                    if (r != good) wrong.incrementAndGet();
                }
            });
            threads.add(th);
            th.start();
        }
        for (Thread th : threads) th.join();
        expect(wrong.get() == 0, true, "8 threads x 50 checks");

        System.out.println(failures == 0 ? "PASS" : "FAILED " + failures);
        System.exit(failures == 0 ? 0 : 1);
    }
}
