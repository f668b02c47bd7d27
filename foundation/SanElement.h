// SanElement: the firmware-level version object that builds one managed
// object's API record. The attribute container holds one and destroys it
// through this virtual destructor; the object model adds the operations.
// The element knows the session whose connection it uses (not owned).
#ifndef ZELT_SANELEMENT_H
#define ZELT_SANELEMENT_H

class Session;

class SanElement {
public:
    virtual ~SanElement() = default;
    Session* GetSession() const { return m_session; }
    void SetSession(Session* session) { m_session = session; }

private:
    Session* m_session = nullptr;
};

#endif
