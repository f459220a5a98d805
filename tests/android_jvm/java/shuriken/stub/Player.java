package shuriken.stub;

/** Stands in for an engine's player class that keeps the current activity in a static field. */
public final class Player {
    public static android.app.Activity currentActivity;

    private Player() {}
}
