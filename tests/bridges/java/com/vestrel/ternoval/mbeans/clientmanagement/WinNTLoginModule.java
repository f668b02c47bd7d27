package com.vestrel.ternoval.mbeans.clientmanagement;

// The management application's Windows logon check, as the tests load it.
public class WinNTLoginModule {
    static {
        System.loadLibrary("ntlogon");
    }

    public native boolean LogonUser(String user, String domain, String password);
}
