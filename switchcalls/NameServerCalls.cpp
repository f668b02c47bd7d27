/*
 * Queries and updates the name server of a switch. The query wrappers pass a command and its key
 * to NSSvrRequest, which places the key in the request field that the command reads, makes the
 * call, checks that the answer belongs to the command and copies the value into a newly allocated
 * block. The decoded answer is then freed, so callers keep only the block. A success with a null
 * block means that the answer held no name or an empty list. The two setters share a shorter path
 * that returns only a code.
 */
#include "switchcalls/NameServerCalls.h"

#include <cstring>

#include "switchcalls/MsCall.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

// The entry reaches callers as raw memory behind a void pointer, so they depend on these offsets.
// A changed member type or packing stops the build here instead of shifting the fields they read.
static_assert(offsetof(snsEntry, nodeName) == 276 && offsetof(snsEntry, symNodeNameLen) == 284 &&
                  offsetof(snsEntry, ipa) == 544 && offsetof(snsEntry, classOfService) == 568 &&
                  offsetof(snsEntry, fabricPortName) == 620 && sizeof(snsEntry) == 632,
              "the expanded entry keeps its layout");
// The copy of the whole name server list relies on this size: it moves the entries as one run of n
// * 28 bytes.
static_assert(sizeof(snsSimpleEntryStruct) == 28, "short entries are 28 bytes");

namespace {

// Says which request field carries the key of a command. None is a command without a key; Invalid
// is one that NSSvrRequest refuses before it sends anything.
enum class Key { PortId, PortName, NodeName, IpAddress, IpPort, PortType, Fc4Type, Domain, None, Invalid };

// A new query command needs a case here and one in nsAnswerBlock. The registration commands are
// left out on purpose of the switch, so NSSvrRequest answers them with SWC_ERR_BAD_ARGUMENT.
Key keyOf(int code) {
    switch (code) {
    case NS_GA_NXT: case NS_GET_ONE_ENTRY: case NS_GPN_ID: case NS_GNN_ID: case NS_GCS_ID: case NS_GFT_ID:
    case NS_GSPN_ID: case NS_GPT_ID: case NS_GIPP_ID: case NS_GFPN_ID: case NS_GHA_ID:
        return Key::PortId;
    case NS_GID_PN: case NS_GIPP_PN:
        return Key::PortName;
    case NS_GID_NN: case NS_GIP_NN: case NS_GIPA_NN: case NS_GSNN_NN:
        return Key::NodeName;
    case NS_GNN_IP: case NS_GIPA_IP:
        return Key::IpAddress;
    case NS_GID_IPP: case NS_GPN_IPP:
        return Key::IpPort;
    case NS_GID_PT:
        return Key::PortType;
    case NS_GID_FT: case NS_GPN_FT: case NS_GNN_FT:
        return Key::Fc4Type;
    case NS_GID_A:
        return Key::Domain;
    case NS_GET_ALL_ENTRIES:
        return Key::None;
    default:
        return Key::Invalid;
    }
}

// Writes the low 24 bits with the highest byte first: 0x010200 becomes 01 02 00. Bits 24 to 31 are
// dropped. nsDumpF3 is the reverse.
void put3(unsigned char* out, uint32_t id) {
    out[0] = static_cast<unsigned char>(id >> 16);
    out[1] = static_cast<unsigned char>(id >> 8);
    out[2] = static_cast<unsigned char>(id);
}

// A kind-1 block of the bytes given; for 'empty' a null block.
int bytesBlock(void const* from, size_t size, void** out) {
    // On failure *out is not touched, so the null that NSSvrRequest stored there stays.
    void* block = copyToBlock(from, size);
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    *out = block;
    return 0;
}

// The block holds the four bytes in the host's own byte order, to be read as a uint32_t.
int valueBlock(uint32_t value, void** out) { return bytesBlock(&value, sizeof value, out); }

int symbolicBlock(unsigned char length, char const* name, void** out) {
    if (length == 0)
        return 0;  // no name: no block
    snameEntry e;
    // Zeroing the whole entry leaves zeros behind a name shorter than the field, and no stack
    // bytes reach the caller.
    std::memset(&e, 0, sizeof e);
    e.length = length;
    std::memcpy(e.name, name, length);
    return bytesBlock(&e, sizeof e, out);
}

// Rebuilds the decoded entry in the layout fixed by the assertions above. The copy goes member by
// member because the two structures are separate types, and the 3-byte ids become numbers on the
// way.
int expandedBlock(snsEntryStruct const& s, void** out) {
    snsEntry e;
    // Padding between members is copied into the block too, so it is cleared here along with the
    // members.
    std::memset(&e, 0, sizeof e);
    e.portType = s.port_type;
    e.portId = nsDumpF3(s.port_id);
    std::memcpy(e.portName, s.port_name, 8);
    e.symPortNameLen = s.sym_port_name_len;
    // The full field is copied whatever the length says; readers must go by symPortNameLen. The
    // node name below is handled alike.
    std::memcpy(e.symPortName, s.sym_port_name, sizeof e.symPortName);
    std::memcpy(e.nodeName, s.node_name, 8);
    e.symNodeNameLen = s.sym_node_name_len;
    std::memcpy(e.symNodeName, s.sym_node_name, sizeof e.symNodeName);
    std::memcpy(e.ipa, s.ipa, 8);
    std::memcpy(e.nodeIp, s.node_ip, 16);
    e.classOfService = s.cos;
    std::memcpy(e.fc4Types, s.fc4_types, 32);
    std::memcpy(e.portIp, s.port_ip, 16);
    std::memcpy(e.fabricPortName, s.fabric_port_name, 8);
    e.hardAddress = nsDumpF3(s.hard_addr);
    return bytesBlock(&e, sizeof e, out);
}

// Converts a decoded list into one block of Entry elements, with 'fill' translating one element at
// a time. The count is neither returned nor written among the elements, so a caller gets only what
// the elements themselves carry.
template <class Entry, class From, class Fill>
int listBlock(u_int count, From const* from, void** out, Fill fill) {
    if (count == 0 || from == nullptr)
        return 0;  // an empty list: no block
    // For 3-byte elements 1431655765 just fit, at 4294967295 bytes. One more would wrap to a size
    // of 2 in the cast below, and the loop would write far beyond the block.
    if (static_cast<uint64_t>(count) * sizeof(Entry) > UINT32_MAX)
        return SWC_ERR_NO_MEMORY;
    Entry* block = static_cast<Entry*>(tnxlibMemAlloc(1, static_cast<unsigned>(count * sizeof(Entry))));
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    // Clears padding and any member that 'fill' does not set.
    std::memset(block, 0, count * sizeof(Entry));
    for (u_int i = 0; i < count; ++i)
        fill(block[i], from[i]);
    *out = block;
    return 0;
}

}  // namespace

// Step 4: the block of the answer's value.
int nsAnswerBlock(int code, ns_resp_res const& resp, void** out) {
    // This is a union, so only the arm that belongs to the answer's command holds meaningful data.
    // The caller must have compared the commands before coming here.
    auto const& u = resp.ns_resp_res_u;
    // Binding the reference reads nothing; the list commands below use other arms and leave it
    // alone.
    snsEntryStruct const& e = u.entry;
    switch (code) {
    case NS_GA_NXT: case NS_GET_ONE_ENTRY: return expandedBlock(e, out);
    case NS_GPN_ID: case NS_GPN_IPP: return bytesBlock(e.port_name, 8, out);
    case NS_GNN_ID: case NS_GNN_IP: return bytesBlock(e.node_name, 8, out);
    case NS_GCS_ID: return valueBlock(e.cos, out);
    case NS_GFT_ID: return bytesBlock(e.fc4_types, 32, out);
    // A name of length 0 gives success with no block, unlike the fixed-size values around it,
    // which give a block even when they are zero.
    case NS_GSPN_ID: return symbolicBlock(e.sym_port_name_len, e.sym_port_name, out);
    case NS_GSNN_NN: return symbolicBlock(e.sym_node_name_len, e.sym_node_name, out);
    case NS_GPT_ID: return bytesBlock(&e.port_type, 1, out);
    case NS_GIPP_ID: case NS_GIPP_PN: return bytesBlock(e.port_ip, 16, out);
    case NS_GFPN_ID: return bytesBlock(e.fabric_port_name, 8, out);
    // Ids leave as 32-bit numbers, not as the 3 bytes received: 01 02 00 is returned as 0x010200.
    case NS_GHA_ID: return valueBlock(nsDumpF3(e.hard_addr), out);
    case NS_GID_PN: case NS_GID_IPP: return valueBlock(nsDumpF3(e.port_id), out);
    case NS_GIP_NN: return bytesBlock(e.node_ip, 16, out);
    case NS_GIPA_NN: case NS_GIPA_IP: return bytesBlock(e.ipa, 8, out);
    case NS_GID_NN: case NS_GID_FT: case NS_GID_PT:
        return listBlock<snsPortIdList>(u.port_list.snsPortListStructList_len,
                                        u.port_list.snsPortListStructList_val, out,
                                        [](snsPortIdList& to, snsPortListStruct const& from) {
                                            // The control byte is handed on as received, and is
                                            // not interpreted here.
                                            to.control = from.control;
                                            to.portId = nsDumpF3(from.port_id);
                                        });
    case NS_GPN_FT: case NS_GNN_FT:
        return listBlock<snsWwnEntry>(u.wwn_list.snsWwnListStructList_len, u.wwn_list.snsWwnListStructList_val, out,
                                      [](snsWwnEntry& to, snsWwnListStruct const& from) {
                                          to.control = from.control;
                                          to.portId = nsDumpF3(from.port_id);
                                          std::memcpy(to.wwn, from.wwn, 8);
                                      });
    case NS_GID_A: {
        // Three unsigned chars have no padding, so the elements lie 3 bytes apart: the second one
        // starts at offset 3 and two of them take 6 bytes.
        struct Three {
            unsigned char b[3];
        };
        return listBlock<Three>(u.da_list.snsDAListStructList_len, u.da_list.snsDAListStructList_val, out,
                                [](Three& to, snsDAListStruct const& from) {
                                    to.b[0] = from.b1;
                                    to.b[1] = from.b2;
                                    to.b[2] = from.b3;
                                });
    }
    case NS_GET_ALL_ENTRIES: {
        u_int n = u.all_entries.all_entries_len;
        if (n == 0 || u.all_entries.all_entries_val == nullptr)
            return 0;
        // Block kind 19 is allocated by number of entries, not bytes. It holds a 4-byte count
        // followed by the entries: with n = 2 they start at offsets 4 and 32 and end at 60.
        // snsGetNsAll relies on this layout.
        char* block = static_cast<char*>(tnxlibMemAlloc(19, n));
        if (block == nullptr)
            return SWC_ERR_NO_MEMORY;
        int32_t count = static_cast<int32_t>(n);
        std::memcpy(block, &count, 4);
        std::memcpy(block + 4, u.all_entries.all_entries_val, static_cast<size_t>(n) * 28);
        *out = block;
        return 0;
    }
    default:
        // NSSvrRequest does not get here, because keyOf refuses the commands that have no case
        // above.
        return SWC_ERR_NO_MEMORY;
    }
}

namespace {

// Releases only what decoding allocated inside the record. Blocks made by nsAnswerBlock are copies
// and stay valid.
void freeNsResult(ns_result* res) {
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ns_result), reinterpret_cast<char*>(res));
}

// Shared path of the two setters: 'fill' adds the arguments to a request that is already zeroed
// and carries its command. The answer's content is not looked at; the result is the code of
// NSSvrCall.
template <class Fill>
int registration(char const* method, _CONX_DESCRIPTOR* handle, int code, Fill fill) {
    switchCallTrace("Entering ", method);
    ns_req_arg req;
    ns_result res;
    std::memset(&req, 0, sizeof req);
    std::memset(&res, 0, sizeof res);
    req.cmd = static_cast<ns_cmd_code>(code);
    // It must run after the memset above, which would wipe the arguments, and before the call that
    // sends them.
    fill(req);
    int rc = NSSvrCall(handle, &req, &res);
    if (rc != 0)
        return rc;
    freeNsResult(&res);
    // The closing trace is written for a success only, so an "Entering" without its "Exiting"
    // marks a failed call.
    switchCallTrace("Exiting ", method);
    return 0;
}

}  // namespace

// Reads exactly 3 bytes, highest first: 01 02 0F gives 0x01020F, which is 66063. The pointer must
// not be null.
extern "C" uint32_t nsDumpF3(unsigned char const* b) {
    return (static_cast<uint32_t>(b[0]) << 16) | (static_cast<uint32_t>(b[1]) << 8) | b[2];
}

// Runs one query from key to block. Depending on the command, 'key' is a pointer to 8 or 16 bytes,
// a port id stored in the pointer value itself, or unused in favour of 'byteValue'.
extern "C" int NSSvrRequest(_CONX_DESCRIPTOR* handle, int code, void const* key, unsigned char byteValue, void** out) {
    switchCallTrace("Entering ", "NSSvrRequest");
    if (out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    *out = nullptr;
    // *out is already null here, so a caller sees no stale pointer on the error paths that follow.
    Key kind = keyOf(code);
    if (kind == Key::Invalid)
        return SWC_ERR_BAD_ARGUMENT;
    // Port ids are left out of this test: their key is a number, and the id 0 looks like a null
    // pointer.
    bool pointerKey = kind == Key::PortName || kind == Key::NodeName || kind == Key::IpAddress || kind == Key::IpPort;
    if (pointerKey && key == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ns_req_arg req;
    ns_result res;
    std::memset(&req, 0, sizeof req);
    std::memset(&res, 0, sizeof res);
    req.cmd = static_cast<ns_cmd_code>(code);
    unsigned char const* bytes = static_cast<unsigned char const*>(key);
    switch (kind) {
    // The pointer is converted back to the number that idKey put into it and is not dereferenced.
    case Key::PortId: put3(req.port_id, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key))); break;
    case Key::PortName: std::memcpy(req.port_name, bytes, 8); break;
    case Key::NodeName: std::memcpy(req.node_name, bytes, 8); break;
    case Key::IpAddress: std::memcpy(req.node_ip, bytes, 16); break;
    case Key::IpPort: std::memcpy(req.port_ip, bytes, 16); break;
    case Key::PortType: req.port_type = byteValue; break;
    case Key::Fc4Type: req.fc4_type = byteValue; break;
    case Key::Domain: req.domain_id = byteValue; break;
    default: break;
    }
    int rc = NSSvrCall(handle, &req, &res);
    if (rc != 0)
        return rc;
    // The decoded cmd decides which union arm was filled, so this check has to come before
    // nsAnswerBlock.
    if (static_cast<int>(res.resp.cmd) != code) {
        // An answer to another command cannot be read as this one's.
        setLastErrorString("NSSvrRequest answer of another command");
        freeNsResult(&res);
        return SWC_ERR_NO_MEMORY;
    }
    // The order matters: the value is copied out of the answer first, and the answer is freed
    // whether or not the copy succeeded.
    rc = nsAnswerBlock(code, res.resp, out);
    freeNsResult(&res);
    if (rc == 0)
        switchCallTrace("Exiting ", "NSSvrRequest");
    return rc;
}

extern "C" int ns_calltype1(_CONX_DESCRIPTOR* handle, int code, void const* key, void** out) {
    // Port id 0 arrives as a null key. NS_GA_NXT accepts it, so a walk through the entries can
    // start at 0; for the other commands id 0 is refused as a bad argument.
    if (key == nullptr && code != NS_GA_NXT)
        return SWC_ERR_BAD_ARGUMENT;
    return NSSvrRequest(handle, code, key, 0, out);
}

// For commands keyed by a single byte. The null key makes NSSvrRequest refuse a command that needs
// a name or an address.
extern "C" int ns_calltype2(_CONX_DESCRIPTOR* handle, int code, unsigned char byteValue, void** out) {
    return NSSvrRequest(handle, code, nullptr, byteValue, out);
}

namespace {

// Packs the id into a pointer value so that ids and byte keys share one parameter. The result must
// not be dereferenced.
void const* idKey(uint32_t portId) { return reinterpret_cast<void const*>(static_cast<uintptr_t>(portId)); }

int byId(_CONX_DESCRIPTOR* h, int code, uint32_t id, void** out) {
    // The handle is tested here because NSSvrRequest passes it on to NSSvrCall without looking at
    // it.
    if (h == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return ns_calltype1(h, code, idKey(id), out);
}

// A null key passes this test but is refused in ns_calltype1, since the commands sent this way do
// not include NS_GA_NXT.
int byBytes(_CONX_DESCRIPTOR* h, int code, unsigned char const* key, void** out) {
    if (h == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return ns_calltype1(h, code, key, out);
}

// Every byte value is accepted, 0 included; there is no value that stands for a missing key.
int byByte(_CONX_DESCRIPTOR* h, int code, unsigned char value, void** out) {
    if (h == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return ns_calltype2(h, code, value, out);
}

}  // namespace

extern "C" {

// Takes the id to continue from and returns one expanded entry. To walk on, a caller passes the
// portId of the entry just received.
int snsGetAllNext(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GA_NXT, id, o); }
int snsGetAllByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GET_ONE_ENTRY, id, o); }
int snsGetPortNameByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GPN_ID, id, o); }
int snsGetNodeNameByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GNN_ID, id, o); }
int snsGetClassOfServiceByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GCS_ID, id, o); }
int snsGetFC4TypesByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GFT_ID, id, o); }
int snsGetSymbolicPortNameByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GSPN_ID, id, o); }
int snsGetPortTypeByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GPT_ID, id, o); }
int snsGetIPPortByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GIPP_ID, id, o); }
int snsGetFXPortNameByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GFPN_ID, id, o); }
int snsGetHardAddressByPortId(_CONX_DESCRIPTOR* h, uint32_t id, void** o) { return byId(h, NS_GHA_ID, id, o); }
int snsGetPortIdByPortName(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return byBytes(h, NS_GID_PN, k, o); }
int snsGetIPPortByPortName(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return byBytes(h, NS_GIPP_PN, k, o); }
int snsGetPortIdByNodeName(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return byBytes(h, NS_GID_NN, k, o); }
int snsGetIpAddressByNodeName(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) {
    return byBytes(h, NS_GIP_NN, k, o);
}
int snsGetIPAByNodeName(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return byBytes(h, NS_GIPA_NN, k, o); }
int snsGetSymbolicNodeNameByNodeName(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) {
    return byBytes(h, NS_GSNN_NN, k, o);
}
int snsGetNodeNameByIpAddress(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) {
    return byBytes(h, NS_GNN_IP, k, o);
}
int snsGetIPAByIpAddress(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return byBytes(h, NS_GIPA_IP, k, o); }
int snsGetPortIdByIPPort(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return byBytes(h, NS_GID_IPP, k, o); }
int snsGetPortNameByIPPort(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) {
    return byBytes(h, NS_GPN_IPP, k, o);
}
int snsGetPortIdByFC4Type(_CONX_DESCRIPTOR* h, unsigned char v, void** o) { return byByte(h, NS_GID_FT, v, o); }
int snsGetPortNameByFC4Type(_CONX_DESCRIPTOR* h, unsigned char v, void** o) { return byByte(h, NS_GPN_FT, v, o); }
int snsGetNodeNameByFC4Type(_CONX_DESCRIPTOR* h, unsigned char v, void** o) { return byByte(h, NS_GNN_FT, v, o); }
int snsGetPortIdByPortType(_CONX_DESCRIPTOR* h, unsigned char v, void** o) { return byByte(h, NS_GID_PT, v, o); }
int snsGetAllDomainIdAreaIdByDomainId(_CONX_DESCRIPTOR* h, unsigned char v, void** o) {
    return byByte(h, NS_GID_A, v, o);
}

int snsGetNsAll(_CONX_DESCRIPTOR* handle, int32_t* count, snsSimpleEntryStruct** entries) {
    if (handle == nullptr || count == nullptr || entries == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    *count = 0;
    *entries = nullptr;
    // The call fills a local pointer, because the caller is given the count and the entries apart
    // and not the block itself.
    void* block = nullptr;
    int rc = NSSvrRequest(handle, NS_GET_ALL_ENTRIES, nullptr, 0, &block);
    // An empty list ends here with code 0, a count of 0 and null entries, so callers must not take
    // success to mean that there are entries.
    if (rc != 0 || block == nullptr)
        return rc;
    // Splits the block laid out in nsAnswerBlock. The entries pointer handed out lies 4 bytes
    // inside the block, so it is not the address that was allocated.
    std::memcpy(count, block, 4);
    *entries = reinterpret_cast<snsSimpleEntryStruct*>(static_cast<char*>(block) + 4);
    return 0;
}

int snsSetSPN(_CONX_DESCRIPTOR* handle, uint32_t portId, char const* name, int length) {
    // The length travels in a single byte, hence the limit of 255. A null name is accepted with
    // length 0, which sends an empty name.
    if (handle == nullptr || length < 0 || length >= 256 || (length > 0 && name == nullptr))
        return SWC_ERR_BAD_ARGUMENT;
    return registration("snsSetSPN", handle, NS_RSPN_ID, [&](ns_req_arg& req) {
        req.sspn.port_id = portId;
        // The name goes out with its length in front and no terminator: "abc" becomes 03 61 62 63.
        // The cast through unsigned char keeps the bit pattern of lengths above 127, so 200 is
        // sent as C8.
        req.sspn.name[0] = static_cast<char>(static_cast<unsigned char>(length));
        if (length > 0)
            std::memcpy(req.sspn.name + 1, name, static_cast<size_t>(length));
    });
}

int snsSetSNN(_CONX_DESCRIPTOR* handle, unsigned char const* nodeName, char const* name, int length) {
    if (handle == nullptr || nodeName == nullptr || length < 0 || length >= 256 || (length > 0 && name == nullptr))
        return SWC_ERR_BAD_ARGUMENT;
    // Same name format as in snsSetSPN, but the record is identified by the 8 bytes of the node
    // name. The lambda may capture by reference because registration runs it before returning.
    return registration("snsSetSNN", handle, NS_RSNN_NN, [&](ns_req_arg& req) {
        std::memcpy(req.ssnn.node_name, nodeName, 8);
        req.ssnn.name[0] = static_cast<char>(static_cast<unsigned char>(length));
        if (length > 0)
            std::memcpy(req.ssnn.name + 1, name, static_cast<size_t>(length));
    });
}

}  // extern "C"
