// A session's fabric set up for performance monitoring the way discovery
// sets it up: the fabric object with a version object, its capabilities
// object and matrix number 1; N-port objects on demand; and object-model
// queries that hand out N-port records and port lists a test gives.
#ifndef TESTS_ZELT_OBJECTS_KVR_SUPPORT_H
#define TESTS_ZELT_OBJECTS_KVR_SUPPORT_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "zelt/objects/KVRCapabilities.h"
#include "zelt/objects/KVRMatrix.h"
#include "zelt/objects/ObjectModelQueries.h"
#include "zelt/session/Session.h"

namespace orvtest {

struct KvrFabric {
    Session* session = nullptr;
    sdd* fabric = nullptr;
    sdd* caps = nullptr;
    KVRCapabilities* capsObject = nullptr;
    sdd* matrix = nullptr;
    KVRMatrix* matrixObject = nullptr;

    // Builds on a session whose fabric object exists (type 9 and "WWN").
    void build(Session* s, sdd* fabricObject) {
        session = s;
        fabric = fabricObject;
        if (fabric->getVerObj() == nullptr) fabric->setVerObj(new LogSanElement(session));
        capsObject = new KVRCapabilities(session, fabric);
        std::string capsOid;
        capsObject->BuildOIDStr(capsOid);
        caps = session->FindObject(capsOid);
        caps->setVerObj(capsObject);
        fabric->addSet("setKVRCapabilities", capsOid);
        capsObject->matrixCounter = 1;
        matrixObject = new KVRMatrix(session, caps);
        std::string oid;
        matrixObject->BuildOIDStr(oid);
        matrix = session->FindObject(oid);
        matrix->setVerObj(matrixObject);
        caps->addSet("setKVRMatrix", oid);
    }
    std::string oidOf(sdd* object) const {
        std::string text;
        object->get("OID", text);
        return text;
    }
    OID_t idOf(sdd* object) const {
        OID_t oid{};
        std::string text = oidOf(object);
        std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
        oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
        return oid;
    }
    // The N-port object of the WWN whose last byte is n (10:00:00:00:c9:00:00:n).
    std::string nport(unsigned char n) {
        unsigned char wwn[8] = {0x10, 0, 0, 0, 0xc9, 0, 0, n};
        return oidOf(session->CreateObject(ORV_OBJTYPE_NPORT, wwn));
    }
    sdd* child(char const* key) {
        std::string oid;
        matrix->setNext(key, oid);
        return session->FindObject(oid);
    }
    std::string text(sdd* object, char const* key) {
        std::string v;
        object->get(key, v);
        return v;
    }
    // Entries for the set-member calls, ended by an empty one.
    std::vector<OID_t> entries(std::vector<std::string> const& texts, uint32_t session = 0) {
        std::vector<OID_t> out(texts.size() + 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            std::strncpy(out[i].oid, texts[i].c_str(), sizeof out[i].oid - 1);
            out[i].sessionId = session ? session : static_cast<uint32_t>(this->session->GetSessionID());
        }
        std::memset(&out.back(), 0, sizeof(OID_t));
        return out;
    }
};

// Object-model answers a test gives: N-port records (made per call, freed
// by the caller) and the port lists of nodes, switches and switch ports.
class GivenObjectModel : public ObjectModelQueries {
public:
    struct NPort {
        unsigned char wwn[8];
        uint16_t portType;
    };
    std::vector<NPort> nports;
    std::map<std::string, std::vector<std::string>> nodePorts;
    std::vector<std::string> switches;
    std::map<std::string, int> domains;
    std::map<std::string, std::vector<std::string>> switchPorts;

    GivenObjectModel() { install(this); }
    ~GivenObjectModel() override { install(nullptr); }

    int objectsByType(Session*, uint16_t type, std::vector<ObjTypeGeneric*>& out) override {
        if (type != ORV_OBJTYPE_NPORT) return 0;
        for (NPort const& n : nports) {
            auto* r = static_cast<ObjTypeNPort*>(orvLibMemAlloc(sizeof(ObjTypeNPort)));
            r->objType = ORV_OBJTYPE_NPORT;
            std::memcpy(r->WWN, n.wwn, 8);
            r->PortType = n.portType;
            out.push_back(reinterpret_cast<ObjTypeGeneric*>(r));
        }
        return 0;
    }
    int nodeNPorts(Session*, OID_t const& node, std::vector<std::string>& out) override {
        auto it = nodePorts.find(node.oid);
        if (it == nodePorts.end()) return -21;
        out = it->second;
        return 0;
    }
    int fabricSwitches(Session*, std::vector<std::string>& out) override {
        out = switches;
        return 0;
    }
    int switchDomain(Session*, std::string const& sw, int* domain) override {
        auto it = domains.find(sw);
        if (it == domains.end()) return -21;
        *domain = it->second;
        return 0;
    }
    int portNPorts(Session*, std::string const& port, std::vector<std::string>& out) override {
        auto it = switchPorts.find(port);
        if (it == switchPorts.end()) return -21;
        out = it->second;
        return 0;
    }
};

}  // namespace orvtest

#endif
