package shuriken.stub;

import java.util.ArrayList;
import java.util.List;

/** Calls received by the Android stand-ins, in order; the native test reads them back. */
public final class CallLog {
    private static final List<String> calls = new ArrayList<>();

    private CallLog() {}

    public static synchronized void add(String call) {
        calls.add(call);
    }

    /** All calls since the last clear, one per line. */
    public static synchronized String dump() {
        return String.join("\n", calls);
    }

    public static synchronized void clear() {
        calls.clear();
    }
}
