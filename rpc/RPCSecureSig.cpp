/*
 * Holds a login's signature in a heap buffer of fixed size that each object owns alone, so copies
 * are deep and the destructor frees only its own.
 */
#include "rpc/RPCSecureSig.h"

#include <cstring>

RPCSecureSig::RPCSecureSig(char const* signature, int accessLevel) : m_accessLevel(accessLevel) {
    initSigBuffer(signature);
}

RPCSecureSig::RPCSecureSig(RPCSecureSig const& other) { copyContents(other); }

RPCSecureSig& RPCSecureSig::operator=(RPCSecureSig const& other) {
    // Without this test, self-assignment would free the text before copying it.
    if (this != &other) {
        freeSigBuffer();
        copyContents(other);
    }
    return *this;
}

RPCSecureSig::~RPCSecureSig() { freeSigBuffer(); }

void RPCSecureSig::initSigBuffer(char const* signature) {
    m_signature = new char[SIG_BUFFER_LEN];
    std::memset(m_signature, 0, SIG_BUFFER_LEN);
    // Copies at most 255 characters; the zeroed last byte stays the terminator, which strncpy
    // omits for longer text.
    if (signature != nullptr) std::strncpy(m_signature, signature, SIG_BUFFER_LEN - 1);
}

void RPCSecureSig::copyContents(RPCSecureSig const& other) {
    initSigBuffer(other.m_signature);
    m_accessLevel = other.m_accessLevel;
}

void RPCSecureSig::freeSigBuffer() {
    delete[] m_signature;
    m_signature = nullptr;
}
