// The outcome of a login to a switch: the signature text that becomes the
// machine name of the connection's AUTH_UNIX credentials, and the access level
// the switch granted (their user id).
#ifndef RPC_RPCSECURESIG_H
#define RPC_RPCSECURESIG_H

#include <cstdint>

class RPCSecureSig {
public:
    static constexpr unsigned int SIG_BUFFER_LEN = 256;  // text of at most 255 characters and its NUL

    // Copies the text (a null text gives the empty text; a longer one is cut
    // to 255 characters) and keeps the level.
    RPCSecureSig(char const* signature, int accessLevel);
    RPCSecureSig(RPCSecureSig const& other);
    RPCSecureSig& operator=(RPCSecureSig const& other);
    virtual ~RPCSecureSig();

    char const* getRPCSig() const { return m_signature; }
    int getAccessLevel() const { return m_accessLevel; }

private:
    void initSigBuffer(char const* signature);
    void copyContents(RPCSecureSig const& other);
    void freeSigBuffer();

    char* m_signature = nullptr;
    int32_t m_accessLevel = 0;
};

#endif
