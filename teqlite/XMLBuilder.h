// The XML response builder's smallest pieces: one writer per value kind, each
// giving one attribute as text ("Name=\"value\" ", the trailing blank
// separating it from the next), the encoding of attribute names ("teqattr":
// "_" and the dictionary tag in hexadecimal), and the identifier attributes
// every element carries. Stateless: every member is static.
#ifndef TEQLITE_XMLBUILDER_H
#define TEQLITE_XMLBUILDER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

class XMLBuilder {
public:
    // The attribute name as given (enc off), or "_%x" of the tag of the first
    // dictionary row carrying the name (enc on); a name in no row, or whose
    // row has tag 0, stays as given.
    static std::string EmitTag(bool enc, char const *name);
    // The tag of the first dictionary row whose XML name equals name; 0 for none.
    static uint32_t ulTagFromDefName(char const *name);

    // Numbers: "0x%x" of the value (16-bit values widened with their sign or
    // zero-extended first); EmitLongErrorCode "%d".
    static std::string EmitUnsignedShort(uint16_t value, char const *name, bool enc);
    static std::string EmitShort(int16_t value, char const *name, bool enc);
    static std::string EmitUnsignedLong(uint32_t value, char const *name, bool enc);
    static std::string EmitUnsignedInt(unsigned int value, char const *name, bool enc);
    static std::string EmitBoolean(int value, char const *name, bool enc);
    static std::string EmitLong(int32_t value, char const *name, bool enc);
    static std::string EmitInt(int value, char const *name, bool enc);
    static std::string EmitLongErrorCode(int32_t value, char const *name, bool enc);
    // Two attributes: name with the low word, then name "_Top_Int" with the high word.
    static std::string EmitCNT64_t(CNT64_t const &value, char const *name, bool enc);
    // "xx:xx:xx:xx:xx:xx:xx:xx" of 8 bytes (an empty value for a null pointer).
    static std::string EmitWWN_t(unsigned char const *wwn, char const *name, bool enc);

    // Texts, escaped; a null text gives an empty value.
    static std::string EmitString(char const *text, char const *name, bool enc);
    // The first length characters of the field (at most 256), up to a NUL.
    static std::string EmitString_t(String_t const &text, char const *name, bool enc);
    // Base64 of the first count bytes without the "=" padding; empty for a
    // count of 0 or less. The empty string (no attribute at all) when no
    // memory can be had.
    static std::string EmitEncodedString(unsigned char const *bytes, int32_t count, char const *name, bool enc);
    // Two lower-case hexadecimal digits per byte of at most the first 1024.
    static std::string EmitCharArray(unsigned char const *bytes, int32_t count, char const *name, bool enc);
    // A child element "<name>\n<![CDATA[\n" text "\n ]]>\n</name>\n"; a null
    // text gives the attribute form with an empty value instead.
    static std::string EmitRawString(char const *text, char const *name, bool enc);

    // The same writers appending their text to out, which is what the
    // element writers use: no text of their own is made on the way.
    static void EmitTag(std::string &out, bool enc, char const *name);
    static void EmitUnsignedShort(std::string &out, uint16_t value, char const *name, bool enc);
    static void EmitShort(std::string &out, int16_t value, char const *name, bool enc);
    static void EmitUnsignedLong(std::string &out, uint32_t value, char const *name, bool enc);
    static void EmitUnsignedInt(std::string &out, unsigned int value, char const *name, bool enc);
    static void EmitBoolean(std::string &out, int value, char const *name, bool enc);
    static void EmitLong(std::string &out, int32_t value, char const *name, bool enc);
    static void EmitInt(std::string &out, int value, char const *name, bool enc);
    static void EmitLongErrorCode(std::string &out, int32_t value, char const *name, bool enc);
    static void EmitCNT64_t(std::string &out, CNT64_t const &value, char const *name, bool enc);
    static void EmitWWN_t(std::string &out, unsigned char const *wwn, char const *name, bool enc);
    static void EmitString(std::string &out, char const *text, char const *name, bool enc);
    // A fixed text field, read up to its NUL, at most size bytes, escaped.
    static void EmitField(std::string &out, char const *field, std::size_t size, char const *name, bool enc);
    static void EmitString_t(std::string &out, String_t const &text, char const *name, bool enc);
    // Appends nothing when no memory can be had (the attribute is left out).
    static void EmitEncodedString(std::string &out, unsigned char const *bytes, int32_t count, char const *name,
                                  bool enc);
    static void EmitCharArray(std::string &out, unsigned char const *bytes, int32_t count, char const *name,
                              bool enc);
    static void EmitRawString(std::string &out, char const *text, char const *name, bool enc);

    // Appends the head attributes of a record: ObjType, OID, SessionID. 0.
    static int FormXML_Generic(ObjTypeGeneric const *record, std::string &out, bool enc);
    // Appends OID (the identifier's text, escaped) and SessionID. 0.
    static int FormXML_OID(OID_t const *oid, std::string &out, bool enc);
    // Appends "<name " identifier-attributes "/>\n" for each entry of the set
    // up to the first with an empty text; nothing for a null set. The name is
    // never encoded. 0.
    static int FormXML_OIDSet(std::string const &name, OID_t const *set, std::string &out, bool enc);
    static int FormXML_OIDSet(char const *name, OID_t const *set, std::string &out, bool enc);

    // ---- records as elements ----------------------------------------------
    // Appends the record's element (by its type code; a code without an
    // element appends nothing): 0, or -3 for a null record.
    static int FormXML(ObjTypeGeneric const *record, std::string &out, bool enc);
    // Appends the elements of a null-terminated record list, flat, or with
    // nest set as trees: each fabric starts a group, and the elements of
    // switches, port modules, ports, N-ports, nodes, devices, adapters and
    // zoning capabilities (first pass), and of enclosures and their parts
    // (second pass), replace the first reference to them in their group;
    // one whose reference is not found is added at the end of the group.
    // Types without a place in a tree are left out of a nested list. The
    // nested form is built as a tree of the elements and written in one
    // walk, in time linear in the listing, with the bytes that expanding
    // each child into the group text (ExpandElement) gives. 0.
    static int FormXML(ObjTypeGeneric *const *list, std::string &out, bool enc, bool nest);
    // 1 when xml holds a reference element "<name OID=\"oid\"..." (oid as the
    // element writers escape it), with the texts before and after it (the
    // line feed right after the element belongs to it); 0 and both empty
    // otherwise.
    static int FindStringByName(std::string const &xml, std::string const &name, std::string const &oid,
                                std::string &before, std::string &after);
    // Replaces that reference element inside xml by child: 1, or 0 when it
    // is not found (xml unchanged).
    static int ExpandElement(std::string &xml, std::string const &name, std::string const &oid,
                             std::string const &child);

    // The element of each record type: 0, or -2 (ERR_NO_MEMORY) from the
    // writers of long texts and pictures when their working memory cannot be
    // had. Each appends to out as it goes; the dispatch (FormXML) forms every
    // element apart and appends only a whole one.
    static int FormXML_Session(ObjTypeSession const *record, std::string &out, bool enc);
    static int FormXML_Error(ObjTypeError const *record, std::string &out, bool enc);
    static int FormXML_Fabric(ObjTypeFabric const *record, std::string &out, bool enc);
    static int FormXML_Switch(ObjTypeSwitch const *record, std::string &out, bool enc);
    static int FormXML_PortModule(ObjTypePortModule const *record, std::string &out, bool enc);
    static int FormXML_Port(ObjTypePort const *record, std::string &out, bool enc);
    static int FormXML_NPort(ObjTypeNPort const *record, std::string &out, bool enc);
    static int FormXML_Node(ObjTypeNode const *record, std::string &out, bool enc);
    static int FormXML_Device(ObjTypeDevice const *record, std::string &out, bool enc);
    static int FormXML_Route(ObjTypeRoute const *record, std::string &out, bool enc);
    static int FormXML_HBA(ObjTypeHBA const *record, std::string &out, bool enc);
    static int FormXML_ELSNodeRNID(ObjTypeELSNodeRNID const *record, std::string &out, bool enc);
    static int FormXML_ELSLIRR(ObjTypeELSLIRR const *record, std::string &out, bool enc);
    static int FormXML_ELSRLIR(ObjTypeELSRLIR const *record, std::string &out, bool enc);
    static int FormXML_ELSSwitchRNID(ObjTypeELSSwitchRNID const *record, std::string &out, bool enc);
    static int FormXML_KVRCapabilities(ObjTypeKVRCapabilities const *record, std::string &out, bool enc);
    static int FormXML_KVRMatrix(ObjTypeKVRMatrix const *record, std::string &out, bool enc);
    static int FormXML_KVRMonitors(ObjTypeKVRMonitors const *record, std::string &out, bool enc);
    static int FormXML_KVROpResults(ObjTypeKVROpResults const *record, std::string &out, bool enc);
    static int FormXML_ActivePolicy(ObjTypeSecurityPolicy const *record, std::string &out, bool enc);
    static int FormXML_DefinedPolicy(ObjTypeSecurityPolicy const *record, std::string &out, bool enc);
    static int FormXML_ActivePolicySet(ObjTypeSecurityPolicySet const *record, std::string &out, bool enc);
    static int FormXML_DefinedPolicySet(ObjTypeSecurityPolicySet const *record, std::string &out, bool enc);
    static int FormXML_SecurityCapabilities(ObjTypeSecurityCapabilities const *record, std::string &out, bool enc);
    static int FormXML_SecurityStats(ObjTypeSecurityStats const *record, std::string &out, bool enc);
    static int FormXML_SNMPCfg(ObjTypeSNMPCfg const *record, std::string &out, bool enc);
    // One row per entry, up to the entry whose community length is 0.
    static int FormXML_SNMPCommunityInfoSet(char const *name, SNMPCommunityInfo const *set, std::string &out);
    // One row per entry, up to the entry whose address is empty (the list's
    // end mark); an entry that denies access (isAccessAllowed 0) is written.
    static int FormXML_SNMPAccessInfoSet(char const *name, SNMPAccessInfo const *set, std::string &out, bool enc);
    static int FormXML_KTClassArea(ObjTypeKTClassArea const *record, std::string &out, bool enc);
    static int FormXML_KTClass(ObjTypeKTClass const *record, std::string &out, bool enc);
    static int FormXML_KTThresholdEntry(ObjTypeKTThresholdEntry const *record, std::string &out, bool enc);
    static int FormXML_ThresholdEvent(ObjTypeThresholdEvent const *record, std::string &out, bool enc);
    static int FormXML_ZoneMember(ObjTypeZoneMember const *record, std::string &out, bool enc);
    static int FormXML_Blade(ObjTypeBlade const *record, std::string &out, bool enc);
    static int FormXML_CP(ObjTypeCP const *record, std::string &out, bool enc);
    static int FormXML_KtFruCfg(ObjTypeKtFruCfg const *record, std::string &out, bool enc);
    static int FormXML_FRULog(ObjTypeFRULog const *record, std::string &out, bool enc);
    static int FormXML_SwitchEnclosure(ObjTypeSwitchEnclosure const *record, std::string &out, bool enc);
    static int FormXML_WWNCard(ObjTypeWWNCard const *record, std::string &out, bool enc);
    static int FormXML_ISL(ObjTypeISL const *record, std::string &out, bool enc);
    static int FormXML_PortStats(ObjTypePortStats const *record, std::string &out, bool enc);
    static int FormXML_PortErrors(ObjTypePortErrors const *record, std::string &out, bool enc);
    static int FormXML_PortAvailability(ObjTypePortAvailability const *record, std::string &out, bool enc);
    static int FormXML_PortLog(ObjTypePortLog const *record, std::string &out, bool enc);
    static int FormXML_DiagPortProfile(ObjTypeDiagPortProfile const *record, std::string &out, bool enc);
    static int FormXML_Platform(ObjTypePlatform const *record, std::string &out, bool enc);
    static int FormXML_SwitchGIF(ObjTypeSwitchGIF const *record, std::string &out, bool enc);
    static int FormXML_SwitchErrorLog(ObjTypeSwitchErrorLog const *record, std::string &out, bool enc);
    static int FormXML_SwitchSupportLog(ObjTypeSwitchSupportLog const *record, std::string &out, bool enc);
    static int FormXML_SwitchFSPFInterface(ObjTypeSwitchFSPFInterface const *record, std::string &out, bool enc);
    static int FormXML_SwitchMemoryUsage(ObjTypeSwitchMemoryUsage const *record, std::string &out, bool enc);
    static int FormXML_SwitchStatus(ObjTypeSwitchStatus const *record, std::string &out, bool enc);
    static int FormXML_SwitchVoltageLevel(ObjTypeSwitchVoltageLevel const *record, std::string &out, bool enc);
    static int FormXML_SwitchCoreFiles(ObjTypeSwitchCoreFiles const *record, std::string &out, bool enc);
    static int FormXML_Zone(ObjTypeZone const *record, std::string &out, bool enc);
    static int FormXML_ZoneSet(ObjTypeZoneSet const *record, std::string &out, bool enc);
    static int FormXML_ZoneAlias(ObjTypeZoneAlias const *record, std::string &out, bool enc);
    static int FormXML_ZoningCapabilities(ObjTypeZoningCapabilities const *record, std::string &out, bool enc);
    static int FormXML_FullZoneDB(ObjTypeFullZoneDB const *record, std::string &out, bool enc);
    static int FormXML_ActiveZoneDB(ObjTypeActiveZoneDB const *record, std::string &out, bool enc);
    static int FormXML_UndefinedZoningObject(ObjTypeUndefinedZoningObject const *record, std::string &out,
                                             bool enc);
    // Object types 0xFFF7 to 0xFFF9 alike.
    static int FormXML_WWNObject(ObjTypeWWNObject const *record, std::string &out, bool enc);
    static int FormXML_DomainPortRefObject(ObjTypeDomainPortRefObject const *record, std::string &out, bool enc);
};

// A test seam: called with the element's name before an element writer takes
// the working memory of a long text or a picture; true makes that memory
// unavailable, as when it runs out. Null (the default) calls nothing.
typedef bool (*XmlBuilderAllocFailureHook)(char const *element);
void teqSetXmlBuilderAllocFailureHook(XmlBuilderAllocFailureHook hook);

#endif
