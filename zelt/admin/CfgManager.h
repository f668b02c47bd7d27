// Configuration transfer: moves a switch's configuration text between a
// client and the switch, and reads the switch's key lists (which configuration
// keys it accepts while it stays online, and which it never accepts).
//
// A download is never sent as given: the lines the switch's current
// configuration already holds as whole lines are dropped, with section
// headers, blank lines and leading white space; the keys that remain are
// classified against the switch's key lists and a built-in list of
// security-policy keys. A text that sets a key that may not be downloaded is
// refused (-50); one with a key outside every "[online]" section needs the
// switch to reboot (mode 3, answered 100) and is refused with 101 when the
// caller did not allow that; otherwise it is sent with mode 2 (answered 0).
//
// Key lists: white-space separated tokens; "[online]" opens a section of key
// fragments the switch accepts online, "[non-supported]" one of fragments it
// never accepts. A key matches a fragment that occurs anywhere inside it.
#ifndef ZELT_ADMIN_CFGMANAGER_H
#define ZELT_ADMIN_CFGMANAGER_H

#include <mutex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/WWNBytes.h"

class Session;

class CfgManager {
public:
    // The transfer buffer of configuration texts, shared by all calls, and the
    // buffer of one key-list upload (each holds the text and its NUL; a longer
    // text is refused with -3, never cut).
    static const int CONFIG_BUFFER_SIZE = 524288;
    static const int KEY_LIST_BUFFER_SIZE = 2048;
    // The 24 keys that are never downloadable, separated by "\n" (no newline
    // after the last), in the order ConfigurationPrefix lists them.
    static char const* const gExtraNonDownloadableToken;

    static void initCfgMgr();
    static void dispose();
    static CfgManager* instance();

    CfgManager();
    ~CfgManager();
    CfgManager(CfgManager const&) = delete;
    CfgManager& operator=(CfgManager const&) = delete;

    // The operations of the exported calls, run with the session locked.
    // Upload: the switch's configuration text (NUL bytes as blanks) in a block
    // the caller frees with orvFreeObject. 0; -3, -21, -6 (not a switch), -2,
    // or the transfer's translated failure.
    int cfgUpload(Session* session, OID_t oid, char** out);
    // Download: 0 (sent with mode 2, or nothing left to send), 100 (sent with
    // mode 3: the switch reboots), 101 (a reboot is needed and was not
    // allowed: nothing sent), -50 (a non-downloadable key: nothing sent); -3,
    // -21, -6, -2, or the transfers' translated failures. The caller's text
    // is not changed.
    int cfgDownload(Session* session, OID_t oid, bool allowReboot, char* text);
    // Key lists: listType 1 the "[online]" fragments, 2 the "[non-supported]"
    // fragments followed by the built-in keys; one per line, each followed by
    // "\n". 0; -3 (also for another list type), -21, -6, -36 (the lists lack
    // that section), -2, or the upload's translated failure.
    int cfgRootToken(Session* session, OID_t oid, unsigned short listType, char** out);

    // Drops from the text every line the switch's current configuration holds
    // as a whole line, section headers, blank lines and leading white space;
    // each kept line ends with "\n", except that the result is never longer
    // than the text was. 0, or the upload's translated failure.
    int stripUnchangedParameters(void* conx, __wwn* wwn, std::string& text);
    // 2 when a key of the text may not be downloaded, else 1 when a key is not
    // an online key, else 0; or the key-list upload's translated failure.
    int validateData(void* conx, __wwn* wwn, char const* text);
    // 2 when the key contains a built-in token, or a fragment of the key lists
    // outside their "[online]" sections; else 0 (also for a null key).
    static int containsNonDownloadableKey(char const* key, char const* keyLists);
    // 0 when the key contains a fragment of an "[online]" section (or is
    // null), else 1.
    static int containsOnlineKey(char const* key, char const* keyLists);

    // The readings of the switch's texts, without the switch: the download
    // text stripped against the current configuration's length bytes (as
    // stripUnchangedParameters), the keys of a text classified against the
    // key lists (as validateData), and the fragments of a list type one a line
    // (as cfgRootToken; false when the lists lack that section).
    static std::string unchangedStripped(char const* current, size_t length, std::string const& text);
    static int classifyKeys(char const* keyLists, char const* text);
    static bool keyListSection(char const* keyLists, unsigned short listType, std::string& out);

private:
    class BufferLease;
    // The key lists of the switch into buffer (KEY_LIST_BUFFER_SIZE bytes).
    int uploadKeyLists(void* conx, __wwn* wwn, char* buffer);
    static int nonDownloadable(std::string const& key, std::vector<std::string> const& lists);
    static int notOnline(std::string const& key, std::vector<std::string> const& lists);

    std::mutex m_bufferLock;  // held while a call uses m_pBuffer
    char* m_pBuffer;
};

#endif
