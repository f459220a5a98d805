package android.os;

import java.util.Arrays;
import shuriken.stub.CallLog;

/** Stand-in for the API 26 vibration effect factory, with the device's argument checks. */
public class VibrationEffect {
    public static final int DEFAULT_AMPLITUDE = -1;

    private final String description;

    private VibrationEffect(String description) {
        this.description = description;
    }

    public static VibrationEffect createOneShot(long milliseconds, int amplitude) {
        CallLog.add("VibrationEffect.createOneShot(" + milliseconds + ", " + amplitude + ")");
        if (milliseconds <= 0) {
            throw new IllegalArgumentException("timing must be positive (timing=" + milliseconds + ")");
        }
        checkAmplitude(amplitude);
        return new VibrationEffect("oneShot(" + milliseconds + ", " + amplitude + ")");
    }

    public static VibrationEffect createWaveform(long[] timings, int repeat) {
        CallLog.add("VibrationEffect.createWaveform(" + Arrays.toString(timings) + ", " + repeat + ")");
        checkRepeat(timings, repeat);
        return new VibrationEffect("waveform(" + Arrays.toString(timings) + ", " + repeat + ")");
    }

    public static VibrationEffect createWaveform(long[] timings, int[] amplitudes, int repeat) {
        CallLog.add("VibrationEffect.createWaveform(" + Arrays.toString(timings) + ", "
                + Arrays.toString(amplitudes) + ", " + repeat + ")");
        if (timings.length != amplitudes.length) {
            throw new IllegalArgumentException("timing and amplitude arrays must be of equal length");
        }
        for (int a : amplitudes) {
            if (a != 0) checkAmplitude(a);
        }
        checkRepeat(timings, repeat);
        return new VibrationEffect("waveform(" + Arrays.toString(timings) + ", "
                + Arrays.toString(amplitudes) + ", " + repeat + ")");
    }

    private static void checkAmplitude(int amplitude) {
        if (amplitude != DEFAULT_AMPLITUDE && (amplitude < 1 || amplitude > 255)) {
            throw new IllegalArgumentException(
                    "amplitude must either be DEFAULT_AMPLITUDE, or between 1 and 255 inclusive"
                    + " (amplitude=" + amplitude + ")");
        }
    }

    private static void checkRepeat(long[] timings, int repeat) {
        if (repeat < -1 || repeat >= timings.length) {
            throw new ArrayIndexOutOfBoundsException("repeat index " + repeat);
        }
    }

    @Override
    public String toString() {
        return description;
    }
}
