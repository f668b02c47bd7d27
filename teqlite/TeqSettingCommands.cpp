// The XML commands that change or read switch settings: threshold-monitoring
// settings (only those the request names reach the switch), one static route
// entry, and the configuration keys a switch accepts online or never.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

namespace {

char const *const kMiscSource = "orvaneacc/teqlite/teqdfwmisc";
int32_t const ERR_INVALID_PARAMETER = -3;
int32_t const ERR_BAD_OBJ_TYPE = -20;
uint16_t const TYPE_KT_CLASS_AREA = 0x0024;
uint16_t const TYPE_KT_THRESHOLD_ENTRY = 0x0025;
// The longest custom unit text a class/area record holds.
std::size_t const kUnitTextMax = ORV_STRING_T_LEN - 1;

// The identifier an element holds as its text: at most 47 characters of it,
// with the element's session id; false when the text has fewer than 20
// characters (no type and WWN).
bool referenceOf(DOMElement *element, OID_t &oid)
{
    std::string const text = teq::localText(teq::extractText(element));
    if (text.size() < 20)
        return false;
    std::memset(&oid, 0, sizeof oid);
    teq::copyOIDText(oid, text);
    oid.sessionId = teq::extractSessionID(element);
    return true;
}

}  // namespace

// True for an optional leading minus sign followed by one or more decimal
// digits and nothing else.
bool isDigitStr(char const *text)
{
    if (text == nullptr)
        return false;
    if (*text == '-')
        ++text;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

namespace {

// Where a numeric setting of a record is kept.
struct NumericSetting {
    char const *name;
    std::size_t offset;
};

#define CLASS_AREA(name, field) {name, offsetof(ObjTypeKTClassArea, field)}
NumericSetting const kClassAreaSettings[] = {
    CLASS_AREA("CustomTimeBase", CustomTimeBase),
    CLASS_AREA("CustomLowBoundary", CustomLowBoundary),
    CLASS_AREA("CustomHighBoundary", CustomHighBoundary),
    CLASS_AREA("CustomBufferSize", CustomBufferSize),
    CLASS_AREA("BoundaryLevelSelect", BoundaryLevelSelect),
    CLASS_AREA("CustomChangedAlarm", CustomChangedAlarm),
    CLASS_AREA("CustomExceededAlarm", CustomExceededAlarm),
    CLASS_AREA("CustomBelowAlarm", CustomBelowAlarm),
    CLASS_AREA("CustomAboveAlarm", CustomAboveAlarm),
    CLASS_AREA("CustomInBetweenAlarm", CustomInBetweenAlarm),
    CLASS_AREA("CustomInbetweenAlarm", CustomInBetweenAlarm),
    CLASS_AREA("AlarmLevelSelect", AlarmLevelSelect),
};
#undef CLASS_AREA

#define ENTRY(name, field) {name, offsetof(ObjTypeKTThresholdEntry, field)}
NumericSetting const kEntrySettings[] = {
    ENTRY("ThreshStatus", ThreshStatus),
    ENTRY("ThreshBehaviorType", ThreshBehaviorType),
    ENTRY("ThreshBehaviorInterval", ThreshBehaviorInterval),
};
#undef ENTRY

// Sets one named setting in the template; false when the name is not a
// setting of the record's type or the value does not suit it (a numeric
// value must be a whole number that fits in 32 bits, a unit text at most 255
// characters).
bool applySetting(ObjTypeGeneric *record, uint16_t type, std::string const &name, std::string const &value)
{
    char *base = reinterpret_cast<char *>(record);
    if (type == TYPE_KT_CLASS_AREA && name == "CustomUnitString") {
        if (value.size() > kUnitTextMax)
            return false;
        String_t &unit = reinterpret_cast<ObjTypeKTClassArea *>(record)->CustomUnitString;
        std::memset(unit.text, 0, sizeof unit.text);
        std::memcpy(unit.text, value.data(), value.size());
        unit.length = static_cast<uint32_t>(value.size());
        return true;
    }
    NumericSetting const *begin = type == TYPE_KT_CLASS_AREA ? std::begin(kClassAreaSettings) : std::begin(kEntrySettings);
    NumericSetting const *end = type == TYPE_KT_CLASS_AREA ? std::end(kClassAreaSettings) : std::end(kEntrySettings);
    for (NumericSetting const *s = begin; s != end; ++s) {
        if (name != s->name)
            continue;
        int32_t word = 0;
        if (!isDigitStr(value.c_str()) || !teq::numberOf(value, INT32_MIN, INT32_MAX, word))
            return false;
        std::memcpy(base + s->offset, &word, sizeof word);
        return true;
    }
    return false;
}

void appendSettingEcho(std::string &out, std::string const &name, std::string const &value)
{
    out += "<OriginalRequest><DataRequest>\nname:";
    teq::appendElementText(out, name);
    out += "\nvalue:";
    teq::appendElementText(out, value);
    out += "\n</DataRequest></OriginalRequest>\n";
}

}  // namespace

int32_t TEQModifyObject(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQModifyObject", kMiscSource);
    OID_t oid;
    if (!referenceOf(teq::fetchNodeByName(root, "ObjectReference"), oid))
        return ERR_INVALID_PARAMETER;
    std::vector<DOMElement *> const settings = teq::elementsByName(root, "TeqAttribute");
    // The type: the text's first four characters read as hexadecimal.
    char typeDigits[5] = {0};
    std::memcpy(typeDigits, oid.oid, 4);
    uint16_t const type = static_cast<uint16_t>(teq::lowBitsOfNumber(typeDigits, 16));
    if (type != TYPE_KT_CLASS_AREA && type != TYPE_KT_THRESHOLD_ENTRY)
        return ERR_BAD_OBJ_TYPE;
    ObjTypeGeneric *record = nullptr;
    int32_t const rc = GetObjectTemplate(&oid, &record);
    teq::LibraryBlock<ObjTypeGeneric> held(record);
    if (rc != 0)
        return rc;
    if (record == nullptr || record->objType != type)
        return ERR_INVALID_PARAMETER;
    // Every setting is checked before any reaches the switch: one refused
    // setting leaves the switch unchanged.
    for (DOMElement *setting : settings) {
        std::string const name = teq::fetchAttrValue(setting, "name");
        std::string const value = teq::fetchAttrValue(setting, "value");
        if (!teq::hasAttr(setting, "name") || !teq::hasAttr(setting, "value") ||
            !applySetting(record, type, name, value)) {
            appendSettingEcho(out, name, value);
            return ERR_INVALID_PARAMETER;
        }
    }
    return ModifyObject(record);
}

int32_t TEQSetRouteTableEntry(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQSetRouteTableEntry", kMiscSource);
    struct End {
        char const *element;
        char const *portName;
        OID_t oid;
        uint16_t port;
    } ends[2] = {{"Switch", "inPort", {}, 0}, {"DestSwitch", "outPort", {}, 0}};
    int32_t rc = 0;
    for (End &end : ends) {
        DOMElement *element = teq::fetchNodeByName(root, end.element);
        std::string const text = teq::fetchAttrValue(element, "switchOID");
        std::string const port = teq::fetchAttrValue(element, end.portName);
        // A port is a 16-bit number: a larger one would name another port.
        if (element == nullptr || text.empty() || !teq::numberOf(port, 0, 65535, end.port)) {
            rc = ERR_INVALID_PARAMETER;
            break;
        }
        std::memset(&end.oid, 0, sizeof end.oid);
        teq::copyOIDText(end.oid, text);
        end.oid.sessionId = teq::extractSessionID(element);
    }
    if (rc == 0)
        rc = SetRouteTableEntry(&ends[0].oid, ends[0].port, &ends[1].oid, ends[1].port);
    emitApiError(out, static_cast<uint32_t>(rc));  // this command writes its own fault block
    return rc;
}

int32_t TEQConfigurationPrefix(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQConfigurationPrefix", kMiscSource);
    OID_t oid;
    if (!referenceOf(teq::fetchNodeByName(root, "ObjectReference"), oid))
        return ERR_INVALID_PARAMETER;
    DOMElement *parameters = teq::fetchNodeByName(root, "Parameters");
    if (parameters == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const type = teq::fetchAttrValue(parameters, "type");
    bool const online = type.empty() || type.compare(0, 6, "ONLINE") == 0;
    char *list = nullptr;
    int32_t const rc = ConfigurationPrefix(&oid, online ? 1 : 2, &list);
    teq::LibraryBlock<char> held(list);
    if (rc == 0) {
        out += "<ParameterType>";
        out += online ? "CFG_ONLINE_DOWNLOADABLE" : "CFG_NON_DOWNLOADABLE";
        out += "</ParameterType>\n<ParameterList>";
        if (list != nullptr)
            teq::appendElementText(out, list, std::strlen(list));
        out += "</ParameterList>\n";
    }
    return rc;
}
