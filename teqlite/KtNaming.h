// The names of the threshold-monitoring classes and areas in XML requests
// and answers, both ways. A name is matched exactly (case and blanks count);
// several names read as one code ("KT_CLASS_MIN" and "KT_CLASS_FABRIC" as
// 0), and each code is written back with one canonical name.
#ifndef TEQLITE_KTNAMING_H
#define TEQLITE_KTNAMING_H

#include <string>

#include <orvane/orvapi.h>

// The code of a class name; -1 (the default class) for a null text or a
// text that is no class name.
KTClass_t CharToClass(char const *name);
// The code of an area name; -1 likewise.
KTArea_t CharToArea(char const *name);
// Appends the name of a class code (-1 to 8) and answers 0; -3 with nothing
// appended for any other code.
int32_t KTClassNaming(KTClass_t code, std::string &out);
// Appends the name of an area code (-1 to 48) and answers 0; -3 with nothing
// appended for any other code.
int32_t KTAreaNaming(KTArea_t code, std::string &out);

#endif
