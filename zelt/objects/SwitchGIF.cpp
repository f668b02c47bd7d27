/*
 * Builds the picture record of a switch from one of three sources. BuildObject looks up the
 * picture object's model in the built-in table; when no key matches it asks the switch itself, and
 * when that yields nothing it takes the table's last entry. The built-in images are generated in
 * memory by makeGif when the table is first used and stay unchanged from then on. The chosen image
 * is copied into the record's block, so the result depends neither on the table nor on the switch
 * call's buffer.
 */
#include "zelt/objects/SwitchGIF.h"

#include <cstring>

#include "foundation/sdd.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

// GIF stores 16-bit numbers low byte first: a width of 126 goes out as 0x7e, 0x00.
void put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

// A GIF89a image of exactly 'total' bytes: a logical screen of the given
// size with a two-colour table, one pixel of image data, and a comment
// extension naming the picture that pads the file to its size.
std::vector<unsigned char> makeGif(char const* name, unsigned width, unsigned height, size_t total) {
    std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, width);
    put16(out, height);
    out.insert(out.end(), {0x80, 0x00, 0x00});            // colour table of two entries
    out.insert(out.end(), {0x00, 0x00, 0x00, 0xff, 0xff, 0xff});
    // With 19 bytes written, 16 for the tail and 3 for the comment's introducer, label and
    // terminator are still to come, so a total of 440 leaves 402 for the sub-blocks. The total
    // must not be below 38, or the unsigned subtraction wraps.
    const size_t tail = 10 + 5 + 1;                          // image descriptor, data, trailer
    // Comment extension: introducer, label, sub-blocks, terminator.
    size_t blocks = total - out.size() - tail - 3;
    out.insert(out.end(), {0x21, 0xfe});
    std::string text = std::string("Orvane switch picture ") + (name[0] != '\0' ? name : "default") + " ";
    size_t filled = 0;
    while (blocks > 0) {
        size_t chunk = blocks - 1 > 255 ? 255 : blocks - 1;
        // A lone last byte could only hold a length of 0, which would end the comment early. With
        // 257 left, a chunk of 255 would leave 1, so 254 is taken and 2 remain.
        if (blocks - (chunk + 1) == 1) --chunk;              // never leave a single byte behind
        out.push_back(static_cast<unsigned char>(chunk));
        for (size_t i = 0; i < chunk; ++i, ++filled) out.push_back(static_cast<unsigned char>(text[filled % text.size()]));
        blocks -= chunk + 1;
    }
    out.push_back(0x00);
    out.push_back(0x2c);                                     // image descriptor: one pixel at 0,0
    put16(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.push_back(0x00);
    // Codes are 3 bits wide, read from the low bit up: 0x44, 0x01 holds 4 (clear), 0 (the pixel's
    // colour) and 5 (end).
    out.insert(out.end(), {0x02, 0x02, 0x44, 0x01, 0x00});   // LZW: clear, 0, end
    out.push_back(0x3b);
    return out;
}

SwitchPicture picture(char const* key, size_t bytes, int32_t width, int32_t height) {
    return SwitchPicture{key, makeGif(key, static_cast<unsigned>(width), static_cast<unsigned>(height), bytes), width,
                         height};
}

// Leaves the tenth entry, the default, out of the search, so that an unknown model reaches the
// switch first. A new keyed entry belongs before the default and needs this count raised.
const size_t SEARCHED = 9;

}  // namespace

std::vector<SwitchPicture> const& switchPictureTable() {
    static const std::vector<SwitchPicture> table = {
        picture("4", 440, 126, 26),  picture("5", 460, 126, 26),    picture("3", 613, 126, 26),
        picture("2", 859, 126, 26),  picture("16", 392, 126, 25),   picture("9", 2317, 126, 26),
        picture("12", 487, 126, 26), picture("10", 1983, 100, 100), picture("38", 626, 126, 26),
        picture("", 440, 126, 26),
    };
    return table;
}

SwitchPicture const* findSwitchPicture(std::string const& model) {
    // A model "4.2" gives the key "4" and finds the first entry; "40" finds none, as the whole key
    // must match.
    std::string key = model.substr(0, 64);
    size_t dot = key.find('.');
    if (dot != std::string::npos) key.resize(dot);
    std::vector<SwitchPicture> const& table = switchPictureTable();
    for (size_t i = 0; i < SEARCHED && i < table.size(); ++i)
        if (key == table[i].key) return &table[i];
    return nullptr;
}

int SwitchGIF::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    std::string text = kvr::oidText(oid);
    sdd* object = FindObject(text);
    std::string model;
    if (object == nullptr || !object->get("Model", model)) return ERR_BAD_OBJECT;

    unsigned char const* bytes = nullptr;
    int32_t count = 0, width = 0, height = 0;
    void* fromSwitch = nullptr;
    SwitchPicture const* entry = findSwitchPicture(model);
    std::string switchText = text.size() > 4 ? text.substr(4) : std::string();
    if (entry == nullptr && GetSession() != nullptr) {
        sdd* sw = FindObject(switchText);
        void const* wwn = sw == nullptr ? nullptr : sw->get("WWN");
        if (wwn != nullptr) {
            unsigned char key[8];
            std::memcpy(key, wwn, sizeof key);
            int length = 0, first = 0, second = 0;
            if (getSwitchGIF(GetSession()->GetConxHandle(), key, &fromSwitch, &length, &first, &second) == 0 &&
                fromSwitch != nullptr && length > 0) {
                // The image still lies in the switch call's buffer, which must not be freed before
                // the copy into the record.
                bytes = static_cast<unsigned char const*>(fromSwitch);
                count = length;
                width = first;
                height = second;
            }
        }
    }
    if (bytes == nullptr) {
        if (entry == nullptr) entry = &switchPictureTable().back();
        bytes = entry->bytes.data();
        count = static_cast<int32_t>(entry->bytes.size());
        width = entry->width;
        height = entry->height;
    }
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSwitchGIF));
    size_t data = block.reserve(static_cast<size_t>(count));
    if (!block.allocate()) {
        if (fromSwitch != nullptr) freeMemoryObject(fromSwitch);
        return ERR_NO_MEMORY;
    }
    ObjTypeSwitchGIF* r = block.at<ObjTypeSwitchGIF>(fixed);
    r->objType = ORV_OBJTYPE_SWITCH_GIF;
    kvr::setOid(r->oid, text, oid.sessionId);
    kvr::setOid(r->Owner, switchText, oid.sessionId);
    r->GIFBuf = block.at<unsigned char>(data);
    std::memcpy(r->GIFBuf, bytes, static_cast<size_t>(count));
    r->GIFBufLen = static_cast<uint32_t>(count);
    r->GIFWidth = width;
    r->GIFHeight = height;
    // Also releases a buffer that came with an error or a zero length and was not used.
    if (fromSwitch != nullptr) freeMemoryObject(fromSwitch);
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}
