package com.orvane.sdk;

import android.app.Activity;

// Stands in for the publisher SDK's marker: it counts the marks and keeps the last activity.
public final class OrvaneMarker {
    public static int marks;
    public static Activity lastActivity;

    public static void markAppWasRun(Activity activity) {
        marks++;
        lastActivity = activity;
    }
}
