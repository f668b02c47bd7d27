package com.vestrel.orvapi;

/**
 * The XML command interface of the Orvane API library for Java: one request
 * document (a TEQRequest) in, one response document (a TEQResponse) out.
 *
 * <p>The natives live in liborvxml20, which this class loads (from
 * java.library.path) and which runs the requests in libtenixapi. The bridge
 * neither starts nor stops the library: the commands InitializeOrvane,
 * OrvAPI_InitializeOrvaneAPI and OrvAPI_ShutdownOrvaneAPI do. Any number of
 * threads may call it at once.
 */
public class XMLAPI {
    static {
        System.loadLibrary("orvxml20");
    }

    /**
     * Runs one request and appends the whole answer to response (after the
     * command Exit: nothing). Texts cross as Unicode both ways, characters
     * outside the Basic Multilingual Plane included.
     *
     * @return true when the request reached a command, whatever the command
     *     answered (its faults are in the answer); false for a request
     *     without an XML declaration or with a document error (the answer,
     *     with fault -91, is appended all the same), for a null response
     *     buffer (nothing is run) and when no answer could be had. A null
     *     request is taken as an empty text.
     */
    public native boolean processCommand(String request, StringBuffer response);

    /**
     * Prepares the XML parser; call it once before the first request.
     *
     * @return false when the parser cannot be prepared (the reason goes to
     *     standard error).
     */
    public native boolean initializeCommand();
}
