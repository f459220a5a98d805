package android.app;

import shuriken.stub.CallLog;

/** Stand-in for the current activity: hands out the vibrator service. */
public class Activity {
    private final android.os.Vibrator vibrator = new android.os.Vibrator();

    public Object getSystemService(String name) {
        CallLog.add("Activity.getSystemService(" + name + ")");
        return "vibrator".equals(name) ? vibrator : null;
    }
}
