// The picture of a switch (object type 144, identifier "0090" + the switch's
// identifier text): a built-in picture chosen by the switch's model, else
// the switch's own picture, else a default one.
#ifndef ZELT_OBJECTS_SWITCHGIF_H
#define ZELT_OBJECTS_SWITCHGIF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelt/objects/LogSanElement.h"

class SwitchGIF : public LogSanElement {
public:
    explicit SwitchGIF(Session* session) : LogSanElement(session) {}
    // Builds the ObjTypeSwitchGIF of a picture identifier: 0, -3 (null
    // output), -17 (no picture object or no "Model"), -2.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

// One built-in picture: a GIF89a image of the listed size.
struct SwitchPicture {
    char const* key;
    std::vector<unsigned char> bytes;
    int32_t width;
    int32_t height;
};

// The built-in pictures: nine searched by model key, then the default (key "").
std::vector<SwitchPicture> const& switchPictureTable();
// The entry of a model text (its first 64 characters cut at the first '.'),
// null when none of the nine keys matches.
SwitchPicture const* findSwitchPicture(std::string const& model);

#endif
