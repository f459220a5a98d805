package android.os;

import java.util.Arrays;
import shuriken.stub.CallLog;

/** Stand-in for the vibrator service: records every call. */
public class Vibrator {
    public static boolean amplitudeControl = true;
    public static boolean present = true;
    /** When set, every vibrate call throws a SecurityException with this message. */
    public static String failure = null;

    public void vibrate(long milliseconds) {
        record("vibrate(" + milliseconds + ")");
    }

    public void vibrate(long[] pattern, int repeat) {
        record("vibrate(" + Arrays.toString(pattern) + ", " + repeat + ")");
    }

    public void vibrate(VibrationEffect effect) {
        record("vibrate(" + effect + ")");
    }

    public boolean hasAmplitudeControl() {
        CallLog.add("Vibrator.hasAmplitudeControl()");
        return amplitudeControl;
    }

    public boolean hasVibrator() {
        CallLog.add("Vibrator.hasVibrator()");
        return present;
    }

    public void cancel() {
        CallLog.add("Vibrator.cancel()");
    }

    private static void record(String call) {
        CallLog.add("Vibrator." + call);
        if (failure != null) throw new SecurityException(failure);
    }
}
