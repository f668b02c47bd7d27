// Logs a switch produces on request: the error log (object type 113) and the
// support report (112) of a switch, the FRU log of its chassis (115) and the
// log of one port (114). Building a record asks the switch with one request
// under a request tag and waits for the text on the asynchronous-response
// receiver; with a file name set on the object the text goes into that file.
#ifndef ZELT_OBJECTS_SWITCHLOGS_H
#define ZELT_OBJECTS_SWITCHLOGS_H

#include <cstdint>
#include <string>

#include "zelt/objects/LogSanElement.h"

class sdd;

class SwitchLog : public LogSanElement {
public:
    static const int ERR_LOG_FILE_NOT_ACCESSABLE = -227;
    static const int ERR_NO_ARP = -223;
    static const int ERR_ARP_REQUEST_TIMEOUT = -4009;
    static const size_t FILE_NAME_ROOM = 1024;  // 1023 characters and the NUL

    // Made with the session and the parent object (switch, enclosure or port),
    // which the log keeps by identifier: a rebuild of the fabric may replace
    // or drop it.
    SwitchLog(Session* session, sdd* parent);
    // The parent found in the session now; null when it is gone. Used under
    // the session lock.
    sdd* GetSwitchObject() { return GetParent(); }
    sdd* GetParent();

    // Fetches one log (kind 0 error log, 1 port log, 2 FRU log, 3 support
    // report) of the switch named by switchOid. On 0 *data is a malloc'd text
    // (free) with *length counting its NUL, or null when the switch answered
    // without one or the text went to the file; stamp receives the time stamp
    // for kinds 0 and 1. Results: 0, 1 (the switch or the receiver reported a
    // failure), or a negative API code (-4009 when nothing arrived in time).
    int GetSwitchLog(Session* session, OID_t* switchOid, int kind, int port, unsigned long since,
                     unsigned long const& fourth, std::string& stamp, unsigned char** data, int* length,
                     char const* file);

    // The stored file name (null when none).
    char const* fileName() const { return fileLength_ > 0 ? fileName_ : nullptr; }

    // A file-name attribute value: null clears; empty or longer than 1023: -3.
    int setFileName(void* value);

protected:
    // GetSwitchLog for the switch of that identifier text with the stored
    // file name; text: the log text (empty when none). 1 becomes -227.
    int fetch(std::string const& sw, int kind, int port, uint32_t since, std::string& stamp, std::string& text);
    // Reads the object's level log instance and its parent: -3 when missing.
    static int checkObject(sdd* object, SwitchLog** log);

private:
    char fileName_[FILE_NAME_ROOM];
    int32_t fileLength_;
    std::string parentOid_;
};

class SwitchErrorLog : public SwitchLog {
public:
    static const unsigned long TAG_LOG_TIME_SINCE = 0x50ED1;
    static const unsigned long TAG_SAVE_LEVEL = 0x60ED7;
    static const unsigned long TAG_CLEAR_ERROR_LOG = 0xA0ED8;
    static const unsigned long TAG_FILE_NAME = 0x70ED2;
    SwitchErrorLog(Session* session, sdd* parent) : SwitchLog(session, parent) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);

private:
    uint32_t since_ = 0;
};

class SwitchSupportLog : public SwitchLog {
public:
    static const unsigned long TAG_FILE_NAME = 0x70ED3;
    SwitchSupportLog(Session* session, sdd* parent) : SwitchLog(session, parent) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
    // The report's text from the NUL-separated pieces the switch sends.
    static std::string assemble(char const* data, int length);
};

class FRULog : public SwitchLog {
public:
    static const unsigned long TAG_FILE_NAME = 0x70ED6;
    FRULog(Session* session, sdd* parent) : SwitchLog(session, parent) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
};

class PortLog : public SwitchLog {
public:
    static const unsigned long TAG_LOG_TIME_SINCE = 0x60ED4;
    static const unsigned long TAG_FILE_NAME = 0x70ED5;
    PortLog(Session* session, sdd* parent) : SwitchLog(session, parent) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
    // The time stamp of a port log text of that length (with its NUL).
    static std::string lastTimeStamp(char const* text, int length);

private:
    uint32_t since_ = 0;
};

#endif
