package android.os;

/** Stand-in for the device build information: only the API level. */
public class Build {
    public static class VERSION {
        /** Settable by the test (final on a device). */
        public static int SDK_INT = 26;
    }
}
