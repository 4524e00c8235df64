package android.app;

// The one Android class the bridge names: the type of the player class's activity field.
public class Activity {}
