package com.orvane.sdk;

// An SDK of another version: its marker takes an identifier, not the activity.
public final class OrvaneMarker {
    public static void markAppWasRun(String appId) {}
}
