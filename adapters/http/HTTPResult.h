// Results of the HTTP adapter. They are the adapter's own codes, not API error
// codes; 0 is success.
#ifndef ADAPTERS_HTTP_HTTPRESULT_H
#define ADAPTERS_HTTP_HTTPRESULT_H

enum HTTPResult {
    HTTP_OK = 0,
    HTTP_ERR_NOT_CONNECTED = -1001,   // no connection (or no client)
    HTTP_ERR_SOCKET = -1002,          // making or opening the socket failed
    HTTP_ERR_BIND = -1003,            // binding to a local port failed
    HTTP_ERR_CONNECT = -1004,         // host unknown or the connect failed
    HTTP_ERR_SEND = -1005,            // the request was not sent whole
    HTTP_ERR_BAD_TARGET = -1006,      // refused request target: a blank, control byte or line break
    HTTP_ERR_NO_MEMORY = -1007,       // no memory, or the answer exceeds the size limit
    HTTP_ERR_RECEIVE = -1008,         // nothing received, incomplete, or status not 200
    HTTP_ERR_NO_MESSAGE = -1009       // request or response object missing
};

#endif
