package com.orvane.sdk;

import android.app.Activity;

// An SDK that was never initialised.
public final class OrvaneMarker {
    public static void markAppWasRun(Activity activity) {
        throw new IllegalStateException("SDK not initialised");
    }
}
