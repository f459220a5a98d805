package shuriken.stub;

import android.os.Build;
import android.os.Vibrator;

/** Sets up the stand-in device for one test and empties the call log. */
public final class Device {
    private Device() {}

    public static void configure(int sdkInt, boolean amplitudeControl, boolean hasVibrator) {
        Build.VERSION.SDK_INT = sdkInt;
        Vibrator.amplitudeControl = amplitudeControl;
        Vibrator.present = hasVibrator;
        Vibrator.failure = null;
        Player.currentActivity = null;
        CallLog.clear();
    }
}
