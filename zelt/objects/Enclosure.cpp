// The chassis of a director-class switch: the enclosure record with its
// blowers, temperature sensors and power supplies, and the control-processor,
// WWN-card, blade and FRU-log children the enclosure's build creates.
//
// Each unit of the switch's enclosure answer carries the replaceable-unit
// header, read as: part number, serial number, vendor part number, vendor
// serial number, vendor revision (texts 1 to 5), power consume factor (the
// first number), manufacturing and update dates (texts 7 and 8), time alive
// and time awake (the third and fourth numbers). A blower's numbers are its
// RPM and intake temperature; a sensor's are its value, location, location
// type, slot and state; a blade's are its slot, type, state and the index of
// the switch that holds it; the enclosure's are the chassis type and the
// number of control processors. A control processor's numbers are its slot,
// high-availability state and status and FRU state, its texts the Ethernet
// address, mask, gateway and firmware version.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/ObjectWalkLinks.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const int ERR_INVALID_SW_ENCLOSURE = -51;

const unsigned short TYPE_CP = 51;
const unsigned short TYPE_WWN_CARD = 52;
const unsigned short TYPE_BLADE = 53;
const unsigned short TYPE_FRU_CONFIG = 70;
const unsigned short TYPE_FRU_LOG = 115;

// These numbers become the four hex digits right after the WWN in a FRU configuration identifier,
// so a changed value alters the identifiers built here.
const int KIND_CP = 0;
const int KIND_BLADE = 1;
const int KIND_POWER_SUPPLY = 2;
const int KIND_BLOWER = 3;
const int KIND_WWN_CARD = 4;

const int32_t CHASSIS_TYPE_OLD = 9;
const int32_t CHASSIS_TYPE_NEW = 13;
const int32_t MARK_FILLED = 7;
// Most control processors a chassis answer may report.
const int32_t MAX_CPS = 64;
// Longest chassis text read.
const size_t MAX_CHASSIS_TEXT = 4096;

// The unit fields every replaceable unit carries.
struct UnitFields {
    // Pointers into a record under construction; nothing here is owned. fillUnit writes through
    // all ten without a check, so none may be null. The order matters to the callers that fill the
    // struct by position.
    int32_t* power;
    int32_t* alive;
    int32_t* awake;
    String_t* part;
    String_t* serial;
    String_t* mfgDate;
    String_t* updateDate;
    String_t* vendorSerial;
    String_t* vendorPart;
    String_t* vendorRevision;
};

// Copies one header into the record behind the pointers. The header's second number and sixth text
// are not read. The array sizes go along with the texts, so the copy has a bound that does not
// depend on a terminator.
void fillUnit(UnitFields const& f, fruHdrInfo const& h) {
    *f.power = h.v1;
    *f.alive = h.v3;
    *f.awake = h.v4;
    objmodel::copyText(*f.part, h.text1, sizeof h.text1);
    objmodel::copyText(*f.serial, h.text2, sizeof h.text2);
    objmodel::copyText(*f.vendorPart, h.text3, sizeof h.text3);
    objmodel::copyText(*f.vendorSerial, h.text4, sizeof h.text4);
    objmodel::copyText(*f.vendorRevision, h.text5, sizeof h.text5);
    objmodel::copyText(*f.mfgDate, h.text7, sizeof h.text7);
    objmodel::copyText(*f.updateDate, h.text8, sizeof h.text8);
}

// The part, serial and date fields have a different name in each record type, so they come as
// pointers to members; the other six share their names. The result points into r and is valid only
// as long as r is.
template <class R>
UnitFields unitOf(R& r, String_t R::*part, String_t R::*serial, String_t R::*mfg, String_t R::*update) {
    return {&r.PowerConsumeFactor, &r.TimeAlive, &r.TimeAwake, &(r.*part), &(r.*serial), &(r.*mfg), &(r.*update),
            &r.VendorSerialNumber, &r.VendorPartNumber, &r.VendorRevision};
}

// The buffer takes four characters of type, sixteen WWN digits and the terminator, 21 in all. The
// type is a dummy 0 and is skipped, leaving the bare digits.
std::string wwnDigits(unsigned char const* wwn) {
    char text[21];
    OIDUtil::writeTypeAndWWN(text, 0, wwn);
    return std::string(text + 4, 16);
}

// The identifier has five parts: type 70 as "0046", sixteen WWN digits, then kind, a constant 0
// and the number as four hex digits each. Blower 3 gives "0046" + digits + "0003" + "0000" +
// "0003". The masks keep kind and number to four digits, so the length stays at 32 characters.
std::string fruConfigText(std::string const& digits, int kind, int number) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x%s%04x%04x%04x", TYPE_FRU_CONFIG, digits.c_str(),
                  static_cast<unsigned>(kind) & 0xFFFF, 0u, static_cast<unsigned>(number) & 0xFFFF);
    return text;
}

// The enclosure's "WWN", or false.
bool enclosureWWN(sdd* enclosure, unsigned char wwn[8]) {
    // A null enclosure is answered like a missing attribute, so callers need no check of their
    // own. The eight bytes are copied, which leaves them with a local WWN.
    void const* bytes = enclosure == nullptr ? nullptr : enclosure->get("WWN");
    if (bytes == nullptr) return false;
    std::memcpy(wwn, bytes, 8);
    return true;
}

// The start of a chassis child's build: the output cleared, the child's
// object (-3 when unknown) and the enclosure in its "setParent" (-51 when
// none) with the enclosure's "WWN" (-3 when missing).
int findChild(SanElement& self, OID_t const& oid, ObjTypeGeneric** out, std::string& id, sdd** child,
              sdd** enclosure, unsigned char wwn[8]) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    // The output is already null here, so a caller sees no stale record when a lookup below fails.
    // The text form of the identifier goes back through id, because the builds write it into their
    // record.
    id = kvr::oidText(oid);
    *child = self.FindObject(id);
    if (*child == nullptr) return ERR_INVALID_PARAMETER;
    // The parent link is the one chassisChild made during the enclosure's build. A chassis child
    // therefore cannot be built before its enclosure has been linked to it.
    std::string parent = objmodel::firstSetMember(*child, "setParent");
    *enclosure = parent.empty() ? nullptr : self.FindObject(parent);
    if (*enclosure == nullptr) return ERR_INVALID_SW_ENCLOSURE;
    return enclosureWWN(*enclosure, wwn) ? 0 : ERR_INVALID_PARAMETER;
}

// The enclosure reply of a child's build: the session's cached one inside an
// object walk, else a fresh one the caller releases (owned = true).
int enclosureReply(Session* session, void* handle, unsigned char const* wwn, switch_enclosure2_resp** reply,
                   bool* owned) {
    *reply = nullptr;
    *owned = false;
    // Inside a walk the cache is what the enclosure's own build stored, so the children are read
    // from the same answer. The cached pointer can be null while the result is still 0; callers
    // test both.
    if (session->useEnclosureCache()) {
        *reply = session->getEnclosureCache();
        return 0;
    }
    int rc = switchGetEnclosure2(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, reply);
    if (rc != 0) return errTranslation(rc);
    *owned = true;
    return 0;
}

// Releases the reply on whichever path a build returns, but only when owned is set. A reply that
// sits in the session's cache must have owned false, or the cache would be left with a freed
// pointer.
struct ReplyHolder {
    switch_enclosure2_resp* reply = nullptr;
    bool owned = false;
    ~ReplyHolder() {
        if (owned) free_SwitchEnclosure2_resp(reply);
    }
};

// A child of the chassis (CP, WWN card, blade): found or made, linked to the
// enclosure, its identifier copied into the list entry.
sdd* chassisChild(SanElement& self, sdd* enclosure, unsigned short type, unsigned char const* wwn, uint32_t number,
                  OID_t& entry) {
    // The identifier is made of type, WWN and number, so a repeated build with the same three
    // values reaches the same object. On failure the list entry is left untouched.
    sdd* child = self.CreateObject(type, objmodel::toWWN(wwn), number);
    if (child == nullptr) return nullptr;
    // Only a child without a parent link gets one; findChild later reads the first member of this
    // set.
    if (!child->setExists("setParent")) child->addSet("setParent", enclosure);
    kvr::setOid(entry, objmodel::textAttr(child, "OID"), self.GetSessionID());
    return child;
}

// One "ip=<address>" line of the chassis text: false unless the address
// is 1 to 15 characters without blanks.
bool addressLine(std::string const& line, std::string& address) {
    // A line shorter than three characters also fails this comparison, so the substr below starts
    // within the text.
    if (line.compare(0, 3, "ip=") != 0) return false;
    address = line.substr(3);
    // Fifteen characters is the longest dotted IPv4 address, four groups of up to three digits
    // with their dots. The digits themselves are not examined.
    return !address.empty() && address.size() <= 15 && address.find_first_of(" \t\r") == std::string::npos;
}

// The name and addresses of the chassis text: "ip=<a>\nip=<b>\n<name>\n",
// or a name alone. A text in the first form with a line that does not fit
// leaves name and addresses empty.
void readChassisText(char const* text, ObjTypeSwitchEnclosure* r) {
    if (text == nullptr) return;
    // At most 4096 characters are looked at, so a text without a terminator does not lead the
    // search beyond that limit.
    std::string bounded(text, strnlen(text, MAX_CHASSIS_TEXT));
    if (bounded.compare(0, 3, "ip=") != 0) {
        objmodel::copyText(r->ChassisName, bounded);
        return;
    }
    std::string lines[3];
    size_t at = 0;
    // Cuts the text at its newlines. With "ip=a\nip=b\ncore\n" the ends are 4, 9 and 14, giving
    // "ip=a", "ip=b" and "core". The first two lines must end in a newline; the third may run to
    // the end of the text. Whatever follows the third line is ignored.
    for (std::string& line : lines) {
        size_t end = bounded.find('\n', at);
        if (end == std::string::npos && &line != &lines[2]) return;
        line = bounded.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? bounded.size() : end + 1;
    }
    std::string first, second;
    // All three lines are judged before the first copy, so the record gets the name and both
    // addresses or none of them. The record's IPAddresses must already point to at least two
    // entries.
    if (!addressLine(lines[0], first) || !addressLine(lines[1], second) || lines[2].empty()) return;
    objmodel::copyText(r->ChassisName, lines[2]);
    objmodel::copyText(r->IPAddresses[0].IPAddress, sizeof r->IPAddresses[0].IPAddress, first.c_str(), first.size());
    objmodel::copyText(r->IPAddresses[1].IPAddress, sizeof r->IPAddresses[1].IPAddress, second.c_str(), second.size());
}

// The FRU-log child of an enclosure: "0073" + the enclosure's identifier.
void fruLogChild(SanElement& self, sdd* enclosure, std::string const& id, ObjTypeSwitchEnclosure* r) {
    // Only an object whose "ObjType" is that of an enclosure gets a log; otherwise the record's
    // FRULog field stays as it was.
    unsigned short type = 0;
    if (!enclosure->get("ObjType", &type) || type != TYPE_ENCLOSURE) return;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%04x", TYPE_FRU_LOG);
    std::string text = prefix + id;
    FRULog* log = new FRULog(self.GetSession(), enclosure);
    sdd* child = self.CreateObject(TYPE_FRU_LOG, text);
    // The log is made before it is known whether the object needs one. If the object could not be
    // created or already carries one from an earlier build, the new log is deleted; otherwise
    // setVerObj receives it.
    if (child == nullptr || child->getVerObj() != nullptr) {
        delete log;
    } else {
        child->setVerObj(log);
    }
    // The identifier is written for a log object found again as well as for a new one, since the
    // record is new with each build.
    if (child != nullptr) kvr::setOid(r->FRULog, text, self.GetSessionID());
}

// Hands on the list pointers, not copies of the lists, so the links are valid only as long as the
// record they were read from.
bool readEnclosureLinks(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    auto const* e = reinterpret_cast<ObjTypeSwitchEnclosure const*>(record);
    links.cps = e->CPOIDSet;
    links.wwnCards = e->WWNCardOIDSet;
    links.blades = e->BladeOIDSet;
    return true;
}

// Object walks read an enclosure's children from its record.
const bool g_linksRegistered = (objwalk::setLinkReader(TYPE_ENCLOSURE, &readEnclosureLinks), true);

}  // namespace

namespace enclosure {

// Plain text comparison: the first four characters must be at least "v3.1" and the first two below
// "v4". "v3.1.2" and "v3.2" pass, "v3.0" and "v4.0" do not, and an empty version belongs to no
// level.
bool isLevel3x(std::string const& v) {
    return !v.empty() && v.compare(0, 4, "v3.1") >= 0 && v.compare(0, 2, "v4") < 0;
}

// Everything from "v4.1" up in text order: "v4.1.2" and "v5.0" pass, "v4.0" does not. A version
// can be at this level or at the 3.x level, not at both; "v2.6" is at neither.
bool isLevel41(std::string const& v) { return !v.empty() && !isLevel3x(v) && v.compare(0, 4, "v4.1") >= 0; }

// Gives code outside this file the same identifier format as the builds below, so both name the
// same configuration.
std::string fruConfigOid(unsigned char const* wwn, int kind, int number) {
    return fruConfigText(wwnDigits(wwn), kind, number);
}

// The record's IPAddresses must be set up by the caller, with room for two addresses.
void chassisText(char const* text, ObjTypeSwitchEnclosure* record) { readChassisText(text, record); }

}  // namespace enclosure

// The build asks the switch first, then sizes one block for the record and its lists, fills it,
// and creates the child objects last. The output stays null until the final release, so no failure
// hands out a half-filled record.
int SwitchEnclosure_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    (void)g_linksRegistered;
    Session* session = GetSession();
    if (session == nullptr) return ERR_NOT_FOUND;
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string id = kvr::oidText(oid);
    sdd* object = FindObject(id);
    if (object == nullptr) return ERR_INVALID_SWITCH;
    void* handle = session->GetConxHandle();
    if (handle == nullptr) return ERR_NOT_FOUND;
    unsigned char wwn[8];
    if (!enclosureWWN(object, wwn)) return ERR_INVALID_SWITCH;
    std::string target = objmodel::textAttr(object, "TargetVersion");
    bool level3x = enclosure::isLevel3x(target), level41 = enclosure::isLevel41(target);

    ReplyHolder held;
    // The enclosure asks the switch anew even inside a walk, and thereby refreshes the cache its
    // children read.
    int rc = switchGetEnclosure2(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, &held.reply);
    if (rc != 0) return errTranslation(rc);
    held.owned = true;
    // With the cache in use the session takes over the reply, so the holder must give up
    // ownership. The rest of this build goes on reading the same reply, which therefore has to
    // stay cached until the end.
    if (session->useEnclosureCache()) {
        session->updateEnclosureCache(held.reply);
        held.owned = false;
    }
    switch_enclosure2_resp const& e = *held.reply;
    char* chassis = nullptr;
    // The result is not checked: chassis text is optional, and a null text leaves name and
    // addresses unset without failing the build.
    if (level41) getChassis(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, &chassis);
    struct ChassisText {
        // A reference to the local pointer; the destructor frees the text on every return after
        // this point, including the early ones below.
        char*& text;
        ~ChassisText() {
            if (text != nullptr) freeMemoryObject(text);
        }
    } chassisHeld{chassis};

    // This count comes as a plain number without an array behind it, so it is limited before it
    // sizes a list and drives a loop. 65 is refused; a negative one becomes 0 below.
    if (e.v2 > MAX_CPS) return ERR_ACCESS_ERROR;
    // A null array counts as empty whatever length the reply states, so the loops below do not
    // index a null pointer.
    size_t nSwitches = e.switches.switches_val != nullptr ? e.switches.switches_len : 0;
    size_t nFans = e.fans.fans_val != nullptr ? e.fans.fans_len : 0;
    size_t nTemps = e.temps.temps_val != nullptr ? e.temps.temps_len : 0;
    size_t nSupplies = e.psupplies.psupplies_val != nullptr ? e.psupplies.psupplies_len : 0;
    size_t nCards = e.wwn_cards.wwn_cards_val != nullptr ? e.wwn_cards.wwn_cards_len : 0;
    size_t nBlades = e.blades.blades_val != nullptr ? e.blades.blades_len : 0;
    size_t nCps = e.v2 > 0 ? static_cast<size_t>(e.v2) : 0;

    // reserve only adds up sizes and returns offsets; at() turns them into pointers after
    // allocate. Every list must therefore be reserved before the allocation, and the caller
    // receives the record and its lists as one block.
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSwitchEnclosure));
    // One entry more than the count is reserved, here and for the lists below, so even an empty
    // list has a place to point to. Three switches reserve four entries.
    size_t switchList = block.reserve((nSwitches + 1) * sizeof(OID_t));
    size_t blowers = block.reserve((nFans + 1) * sizeof(SwitchBlower));
    size_t sensors = block.reserve((nTemps + 1) * sizeof(SwitchTempSensor));
    size_t supplies = block.reserve((nSupplies + 1) * sizeof(SwitchPowerSupply));
    size_t cpList = block.reserve((nCps + 1) * sizeof(OID_t));
    size_t cardList = block.reserve((nCards + 1) * sizeof(OID_t));
    size_t bladeList = block.reserve((nBlades + 1) * sizeof(OID_t));
    size_t addresses = block.reserve(4 * sizeof(SwitchIPAddress));
    if (!block.allocate()) return ERR_NO_MEMORY;

    uint32_t sid = GetSessionID();
    ObjTypeSwitchEnclosure* r = block.at<ObjTypeSwitchEnclosure>(fixed);
    r->objType = TYPE_ENCLOSURE;
    kvr::setOid(r->oid, id, sid);
    r->ChassisType = e.v1;
    // The chassis type is renumbered when the target version is 3.x, or when the target is below
    // the v4.1 level but the switch's own firmware is 3.x. Target "v4.0" with firmware "v3.1"
    // turns 9 into 13; target "v4.1" keeps 9 whatever the firmware.
    bool renumber = level3x || (!level41 && enclosure::isLevel3x(objmodel::textAttr(object, "SFVersion")));
    if (renumber && r->ChassisType == CHASSIS_TYPE_OLD) r->ChassisType = CHASSIS_TYPE_NEW;
    // The chassis has no header of its own in the reply: its part, serial and vendor data are
    // those of the first WWN card, and stay unset without a card.
    if (nCards > 0) {
        int32_t unused[3];  // the chassis record has no counters of the card
        fillUnit({&unused[0], &unused[1], &unused[2], &r->ChassisPartNumber,
                  &r->ChassisSerialNumber, &r->ChassisMfgDate, &r->ChassisUpdateDate, &r->VendorSerialNumber,
                  &r->VendorPartNumber, &r->VendorRevision},
                 e.wwn_cards.wwn_cards_val[0]);
    }
    int32_t mark = level3x || level41 ? MARK_FILLED : 0;
    r->VersionMark = mark;

    r->SwitchOIDSet = block.at<OID_t>(switchList);
    for (size_t i = 0; i < nSwitches; ++i) {
        WWNUtil::WWNtoOID(WWNAddress(reinterpret_cast<unsigned char const*>(e.switches.switches_val[i])),
                          &r->SwitchOIDSet[i], TYPE_SWITCH);
        // The conversion is given only WWN and type, so the session number has to be added here.
        r->SwitchOIDSet[i].sessionId = sid;
    }
    r->NumberOfBlowers = static_cast<int32_t>(nFans);
    r->Blowers = block.at<SwitchBlower>(blowers);
    for (size_t i = 0; i < nFans; ++i) {
        SwitchBlower& b = r->Blowers[i];
        fanentry2 const& f = e.fans.fans_val[i];
        b.FanRPM = f.v1;
        b.FanIntakeTemp = f.v2;
        fillUnit(unitOf(b, &SwitchBlower::FanPartNumber, &SwitchBlower::FanSerialNumber, &SwitchBlower::FanMfgDate,
                        &SwitchBlower::FanUpdateDate),
                 f.hdr);
        b.VersionMark = mark;
        // Configuration numbers count from 1 while the array counts from 0: the first blower is
        // number 1.
        if (level41) kvr::setOid(b.KTFRUCfg, enclosure::fruConfigOid(wwn, KIND_BLOWER, static_cast<int>(i) + 1), sid);
    }
    r->NumberOfTempSensors = static_cast<int32_t>(nTemps);
    r->TempSensors = block.at<SwitchTempSensor>(sensors);
    for (size_t i = 0; i < nTemps; ++i) {
        int const* v = e.temps.temps_val[i].v;
        SwitchTempSensor& s = r->TempSensors[i];
        s.SensorValue = v[0];
        s.SensorLocation = static_cast<uint16_t>(v[1]);
        // 255 is widened to 0xFFFF, the same all-ones pattern in the record's 16-bit field; other
        // values are only narrowed.
        s.SensorLocationType = v[2] == 255 ? 0xFFFF : static_cast<uint16_t>(v[2]);
        s.SensorSlotNumber = static_cast<uint16_t>(v[3]);
        s.SensorState = static_cast<uint16_t>(v[4]);
    }
    r->NumberOfPowerSupplies = static_cast<int32_t>(nSupplies);
    r->PowerSupplies = block.at<SwitchPowerSupply>(supplies);
    for (size_t i = 0; i < nSupplies; ++i) {
        SwitchPowerSupply& p = r->PowerSupplies[i];
        p.PSValue = e.psupplies.psupplies_val[i].v1;
        fillUnit(unitOf(p, &SwitchPowerSupply::PSPartNumber, &SwitchPowerSupply::PSSerialNumber,
                        &SwitchPowerSupply::PSMfgDate, &SwitchPowerSupply::PSUpdateDate),
                 e.psupplies.psupplies_val[i].hdr);
        p.VersionMark = mark;
        if (level41)
            kvr::setOid(p.KTFRUCfg, enclosure::fruConfigOid(wwn, KIND_POWER_SUPPLY, static_cast<int>(i) + 1), sid);
    }

    unsigned char chassisWWN[8];
    // Control processors and WWN cards are named by the WWN in the reply, not by the enclosure
    // object's own. Blades use the WWN of the switch that holds them.
    std::memcpy(chassisWWN, e.id1, sizeof chassisWWN);
    r->CPOIDSet = block.at<OID_t>(cpList);
    r->WWNCardOIDSet = block.at<OID_t>(cardList);
    r->BladeOIDSet = block.at<OID_t>(bladeList);
    r->IPAddresses = block.at<SwitchIPAddress>(addresses);
    try {
        for (size_t i = 0; i < nCps; ++i) {
            sdd* cp = chassisChild(*this, object, TYPE_CP, chassisWWN, static_cast<uint32_t>(i), r->CPOIDSet[i]);
            if (cp == nullptr) continue;
            // The index is refreshed with each build, but support flag and target version are set
            // only together with the first level object. A control processor that already has one
            // keeps the values it was given.
            cp->add("Index", static_cast<uint32_t>(i));
            if (cp->getVerObj() == nullptr) {
                cp->add("SupportKtFru", static_cast<short>(level41 ? 1 : 0));
                cp->add("TargetVersion", target);
                cp->setVerObj(new ControlProcessor_2_0(session));
            }
        }
        for (size_t i = 0; i < nCards; ++i) {
            sdd* card = chassisChild(*this, object, TYPE_WWN_CARD, chassisWWN, static_cast<uint32_t>(i),
                                     r->WWNCardOIDSet[i]);
            if (card == nullptr) continue;
            card->add("Index", static_cast<uint32_t>(i));
            if (card->getVerObj() == nullptr) {
                // 0 means no support, 1 marks the card's record only, 2 also gives it a
                // configuration identifier. The test for type 9 uses the chassis type after
                // renumbering, which leaves a v4.1 chassis unchanged.
                short support = !level41 ? 0 : (r->ChassisType == CHASSIS_TYPE_OLD ? 2 : 1);
                card->add("SupportKtFru", support);
                card->setVerObj(new WWNCard_2_0(session));
            }
        }
        for (size_t i = 0; i < nBlades; ++i) {
            genbladeentry const& b = e.blades.blades_val[i];
            // The reply's switch index is tested for a negative value before the cast, which would
            // turn it into a huge number, and then against the list it selects from.
            if (b.v[3] < 0 || static_cast<size_t>(b.v[3]) >= nSwitches) continue;
            unsigned char const* holder = reinterpret_cast<unsigned char const*>(e.switches.switches_val[b.v[3]]);
            // The blade's number is its slot, not its position in the reply; the blade's build
            // reads it back from the identifier.
            sdd* blade = chassisChild(*this, object, TYPE_BLADE, holder, static_cast<uint32_t>(b.v[0]), r->BladeOIDSet[i]);
            if (blade == nullptr || blade->getVerObj() != nullptr) continue;
            // Only a chassis with more than one blade gets 2, the value for which the blade's
            // build adds a configuration identifier.
            blade->add("SupportKtBladeFru", static_cast<short>(!level41 ? 0 : (nBlades > 1 ? 2 : 1)));
            blade->setVerObj(new Blade_2_0(session));
        }
        if (level41) {
            fruLogChild(*this, object, id, r);
            readChassisText(chassis, r);
        }
    } catch (std::bad_alloc const&) {
        // Objects created before memory ran out remain in the session and are found again by the
        // next build; only the record is given up.
        return ERR_NO_MEMORY;
    }
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// Asks the switch for a single control processor, by the enclosure's WWN and the zero-based
// "Index" the enclosure's build stored. It does not use the enclosure reply or its cache.
int ControlProcessor_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    std::string id;
    sdd *object = nullptr, *enclosure = nullptr;
    unsigned char wwn[8];
    int rc = findChild(*this, oid, out, id, &object, &enclosure, wwn);
    if (rc != 0) return rc;
    void* handle = nullptr;
    rc = GetCnxHdl(enclosure, &handle);
    if (rc != 0) return rc;
    uint32_t index = 0;
    if (!object->get("Index", &index)) return ERR_INVALID_PARAMETER;
    cp_info_resp* cp = nullptr;
    rc = cpGetInfo(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, static_cast<int32_t>(index), &cp);
    if (rc != 0) return errTranslation(rc);
    // Success without data returns 0 with a null output, so callers must test the output as well
    // as the code.
    if (cp == nullptr) return 0;
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeCP));
    if (!block.allocate()) {
        // The reply has no holder in this build: a return added between the call and the release
        // below must free it too.
        freeMemoryObject(cp);
        return ERR_NO_MEMORY;
    }
    ObjTypeCP* r = block.at<ObjTypeCP>(fixed);
    uint32_t sid = GetSessionID();
    r->objType = TYPE_CP;
    kvr::setOid(r->oid, id, sid);
    // The record counts control processors from 1, the stored index from 0: index 0 is reported as
    // 1.
    r->Index = static_cast<int32_t>(index + 1);
    r->CPSlotNumber = static_cast<uint16_t>(cp->v[0]);
    r->CPHAState = cp->v[1];
    r->CPHAStatus = cp->v[2];
    r->CPFruState = cp->v[3];
    fillUnit(unitOf(*r, &ObjTypeCP::CPPartNumber, &ObjTypeCP::CPSerialNumber, &ObjTypeCP::CPMfgDate,
                    &ObjTypeCP::CPUpdateDate),
             cp->hdr);
    objmodel::copyText(r->IPAddress, sizeof r->IPAddress, cp->text1, sizeof cp->text1);
    objmodel::copyText(r->Netmask, sizeof r->Netmask, cp->text2, sizeof cp->text2);
    objmodel::copyText(r->IPGateway, sizeof r->IPGateway, cp->text3, sizeof cp->text3);
    std::string target = objmodel::textAttr(object, "TargetVersion");
    r->VersionMark = enclosure::isLevel3x(target) || enclosure::isLevel41(target) ? MARK_FILLED : 0;
    size_t firmware = strnlen(cp->text4, sizeof cp->text4);
    short support = 0;
    object->get("SupportKtFru", &support);
    // Without a firmware text of 1 to 254 characters, both the version and the configuration
    // identifier stay unset. The identifier uses the slot number as it is: slot 5 ends in "0005".
    if (firmware > 0 && firmware <= 254) {
        objmodel::copyText(r->CPFirmwareVersion, cp->text4, sizeof cp->text4);
        if (support != 0) kvr::setOid(r->KTFRUCfg, enclosure::fruConfigOid(wwn, KIND_CP, r->CPSlotNumber), sid);
    }
    freeMemoryObject(cp);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// Reads its card from the whole enclosure answer, by the position the enclosure's build stored as
// "Index".
int WWNCard_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    Session* session = GetSession();
    if (session == nullptr) return ERR_NOT_FOUND;
    std::string id;
    sdd *object = nullptr, *enclosure = nullptr;
    unsigned char wwn[8];
    int rc = findChild(*this, oid, out, id, &object, &enclosure, wwn);
    if (rc != 0) return rc;
    void* handle = session->GetConxHandle();
    if (handle == nullptr) return ERR_NOT_FOUND;
    uint32_t index = 0;
    if (!object->get("Index", &index)) return ERR_INVALID_PARAMETER;
    ReplyHolder held;
    rc = enclosureReply(session, handle, wwn, &held.reply, &held.owned);
    // Also ends here with 0 and a null output when the cache holds no reply.
    if (rc != 0 || held.reply == nullptr) return rc;
    switch_enclosure2_resp const& e = *held.reply;
    // The reply may be newer than the stored index, so a card that is no longer listed is answered
    // as not found.
    if (e.wwn_cards.wwn_cards_val == nullptr || index >= e.wwn_cards.wwn_cards_len) return ERR_NOT_FOUND;
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeWWNCard));
    if (!block.allocate()) return ERR_NO_MEMORY;
    ObjTypeWWNCard* r = block.at<ObjTypeWWNCard>(fixed);
    uint32_t sid = GetSessionID();
    r->objType = TYPE_WWN_CARD;
    kvr::setOid(r->oid, id, sid);
    r->Index = static_cast<int32_t>(index);
    fillUnit(unitOf(*r, &ObjTypeWWNCard::WWNCardPartNumber, &ObjTypeWWNCard::WWNCardSerialNumber,
                    &ObjTypeWWNCard::WWNCardMfgDate, &ObjTypeWWNCard::WWNCardUpdateDate),
             e.wwn_cards.wwn_cards_val[index]);
    short support = 0;
    object->get("SupportKtFru", &support);
    r->VersionMark = support != 0 ? MARK_FILLED : 0;
    if (support == 2)
        kvr::setOid(r->KTFRUCfg, enclosure::fruConfigOid(wwn, KIND_WWN_CARD, static_cast<int>(index) + 1), sid);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// The identifier is four hex digits of type, sixteen of WWN and eight of slot; all ten fields must
// be read. A blade's "0035" + digits + "00000003" gives 3. A null or malformed identifier gives 0,
// which callers cannot tell from slot 0.
unsigned long Blade_2_0::GetPortModuleNumber(OID_t* oid) {
    if (oid == nullptr) return 0;
    char text[sizeof oid->oid + 1];
    // The identifier is copied to a buffer one byte longer and terminated there, because sscanf
    // needs an end that the fixed array may not have.
    std::memcpy(text, oid->oid, sizeof oid->oid);
    text[sizeof oid->oid] = '\0';
    unsigned int type = 0, w[8] = {0}, slot = 0;
    int got = std::sscanf(text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x%08x", &type, &w[0], &w[1], &w[2], &w[3], &w[4],
                          &w[5], &w[6], &w[7], &slot);
    return got == 10 ? slot : 0;
}

int Blade_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    Session* session = GetSession();
    if (session == nullptr) return ERR_NOT_FOUND;
    std::string id;
    sdd *object = nullptr, *enclosure = nullptr;
    unsigned char wwn[8];
    unsigned long slot = GetPortModuleNumber(&oid);
    int rc = findChild(*this, oid, out, id, &object, &enclosure, wwn);
    if (rc != 0) return rc;
    void* handle = nullptr;
    rc = GetCnxHdl(enclosure, &handle);
    if (rc != 0) return rc;
    ReplyHolder held;
    rc = enclosureReply(session, handle, wwn, &held.reply, &held.owned);
    if (rc != 0 || held.reply == nullptr) return rc;
    switch_enclosure2_resp const& e = *held.reply;
    genbladeentry const* entry = nullptr;
    // The search ends at the first blade with the wanted slot; the switch that holds it is not
    // compared.
    for (u_int i = 0; e.blades.blades_val != nullptr && i < e.blades.blades_len && entry == nullptr; ++i)
        if (static_cast<uint32_t>(e.blades.blades_val[i].v[0]) == slot) entry = &e.blades.blades_val[i];
    if (entry == nullptr) return ERR_NOT_FOUND;
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeBlade));
    if (!block.allocate()) return ERR_NO_MEMORY;
    ObjTypeBlade* r = block.at<ObjTypeBlade>(fixed);
    uint32_t sid = GetSessionID();
    r->objType = TYPE_BLADE;
    kvr::setOid(r->oid, id, sid);
    r->BladeType = entry->v[1];
    r->BladeSlotNumber = static_cast<uint16_t>(slot);
    r->BladeState = entry->v[2];
    fillUnit(unitOf(*r, &ObjTypeBlade::BladePartNumber, &ObjTypeBlade::BladeSerialNumber, &ObjTypeBlade::BladeMfgDate,
                    &ObjTypeBlade::BladeUpdateDate),
             entry->hdr);
    short support = 0;
    object->get("SupportKtBladeFru", &support);
    r->VersionMark = support > 0 ? MARK_FILLED : 0;
    // Characters 4 to 19 of the blade's identifier are the WWN digits of the switch that holds it;
    // the length test makes sure all sixteen exist. The configuration identifier is given only
    // when the session knows an object named "0002" + those digits.
    if (support == 2 && id.size() >= 20) {
        std::string digits = id.substr(4, 16);
        std::string holder = "0002" + digits;
        if (FindObject(holder) != nullptr)
            kvr::setOid(r->KTFRUCfg, fruConfigText(digits, KIND_BLADE, static_cast<int>(slot)), sid);
    }
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}
