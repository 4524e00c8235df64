package com.piecefall.game;

import android.app.Activity;

// Stands in for the game's activity: once created it is the running one, as after onCreate.
public class GameActivity extends Activity {
    public static Activity currentActivity;

    public void onCreate() {
        currentActivity = this;
    }
}
