/*
 * Maps statuses from several code families that share one number line onto a single set of API
 * codes. errTranslation picks the family by the value's range, after a table of exceptions, and
 * leaves the rest to decoders that cut the number into bit fields. A CT reject is looked up by its
 * explanation and then by its reason; a switch API status by its class and then by its
 * explanation, with the CT explanations as fallback. Nothing here keeps state.
 */
#include "switchcalls/ErrTranslation.h"

namespace {

const int ERR_GENERIC_ERROR = -1000;

// A run of neighbouring statuses with one result. With unchanged set, code is ignored and the
// status itself comes back, as for -10112 to -10110.
struct Range {
    long from, to;  // inclusive, from <= to
    int code;
    bool unchanged;
};

// Statuses with a translation of their own, checked before the families.
const Range kExplicit[] = {
    {-10003, -10003, -36, false},   {-10004, -10004, -17, false},   {-10005, -10005, -12, false},
    {-10021, -10021, -3, false},    {-10023, -10023, -4, false},    {-10024, -10024, -87, false},
    {-10025, -10025, -14, false},   {-10026, -10026, -5, false},    {-10027, -10027, -56, false},
    {-10029, -10029, -89, false},   {-10050, -10050, -40, false},   {-10051, -10051, -52, false},
    {-10052, -10052, -53, false},   {-10053, -10053, -54, false},   {-10054, -10054, -55, false},
    {-10100, -10100, -21, false},   {-10101, -10101, -57, false},   {-10102, -10102, -13, false},
    {-10103, -10103, -25, false},   {-10104, -10104, -20, false},   {-10105, -10105, -32, false},
    {-10106, -10106, -21, false},   {-10107, -10107, -85, false},   {-10112, -10110, 0, true},
    {-10113, -10113, -52, false},   {-10114, -10114, -55, false},   {-10115, -10115, -53, false},
    {-10116, -10116, -74, false},   {-10117, -10117, -66, false},   {-10200, -10200, -56, false},
    {-10300, -10300, -63, false},   {-10301, -10301, -39, false},   {-10302, -10302, -61, false},
    {-10350, -10350, -224, false},  {-20001, -20001, -73, false},   {-20004, -20003, -1000, false},
    {-60505, -60501, -44, false},   {-60507, -60506, -58, false},   {-60508, -60508, -44, false},
    {-60511, -60509, -58, false},   {-60601, -60600, -83, false},   {-60602, -60602, -87, false},
    {-60607, -60603, -83, false},   {-60608, -60608, -43, false},   {-60609, -60609, -83, false},
    {-60701, -60701, -59, false},   {-60702, -60702, -31, false},   {-60703, -60703, -55, false},
    {-60704, -60704, -60, false},   {-60705, -60705, -61, false},   {-60706, -60706, -217, false},
    {-60707, -60707, -62, false},   {-60710, -60708, -63, false},   {-60711, -60711, -64, false},
    {-60712, -60712, -39, false},   {-60713, -60713, -63, false},   {-60714, -60714, -65, false},
    {-60715, -60715, -67, false},   {-60718, -60718, -3601, false}, {-60719, -60719, -3602, false},
    {-60720, -60720, -203, false},  {-60721, -60721, -3603, false}, {-60722, -60722, -3604, false},
    {-60723, -60723, -3605, false}, {-60724, -60724, -3606, false}, {-60725, -60725, -3607, false},
    {-60726, -60726, -3608, false}, {-60727, -60727, -3609, false}, {-70001, -70001, -3501, false},
    {-70002, -70002, -3502, false}, {-70004, -70004, -3504, false}, {-70005, -70005, -3505, false},
    {-70006, -70006, -3506, false}, {0x10000, 0x10000, -73, false}, {0x70000, 0x70000, -73, false},
    {0x90000, 0x90000, -56, false}, {0xFF1001, 0xFF1001, -114, false}, {0xFF1003, 0xFF1003, -87, false},
};

// The first row that holds s wins, and *out is left alone on a miss. The rows do not overlap, so
// their order is free as long as that stays true.
bool lookupExplicit(long s, int* out) {
    for (auto const& r : kExplicit) {
        if (s >= r.from && s <= r.to) {
            *out = r.unchanged ? static_cast<int>(s) : r.code;
            return true;
        }
    }
    return false;
}

}  // namespace

int errTranslation(long s) {
    // 14 lies inside the range passed through below, so it has to be caught first.
    if (s == 14) return -67;
    if (s > -10000 && s < 65536) return static_cast<int>(s);
    int code;
    // The table has to come before the decoders, which read some of these values differently:
    // 0x10000 gives -73 here, but decodeSapiError would see class 1 and answer -36.
    if (lookupExplicit(s, &code)) return code;
    if (s == -19979) return -218;
    if (s < -20000) return decodeCtError(s);
    // What is left below 65536 lies from -20000 to -10000 and has no table row.
    if (s < 65536) return ERR_GENERIC_ERROR;
    return decodeSapiError(s);
}

// A CT reject is -20000 minus (explanation * 256 + reason). For -21289 the difference is 1289, so
// explanation 5 and reason 9, and the explanation gives -21.
int decodeCtError(long s) {
    if (s == 0) return 0;
    if (s >= -20000) return ERR_GENERIC_ERROR;
    // Computed in 64 bits so that the most negative status cannot overflow.
    unsigned long long x = static_cast<unsigned long long>(-20000LL - static_cast<long long>(s));
    long explanation = static_cast<long>((x >> 8) & 0xFF);
    long reason = static_cast<long>(x & 0xFF);
    int r = decodeCtExplain(explanation);
    // The reason counts only when the explanation has no translation: -20009 has explanation 0 and
    // reason 9, which gives -56.
    if (r == ERR_GENERIC_ERROR) r = decodeCtReason(reason);
    return r;
}

int decodeCtReason(long r) {
    switch (r) {
    case 2: return -73;
    case 3: return -56;
    case 4: return -3;
    case 5: return -86;
    case 7: return -73;
    case 9: return -56;
    case 11: return -36;
    default: return ERR_GENERIC_ERROR;
    }
}

int decodeCtExplain(long e) {
    if (e == 1) return -14;
    if ((e >= 2 && e <= 13) || (e >= 16 && e <= 23) || (e >= 48 && e <= 50) || e == 52 || e == 54) return -21;
    if (e >= 96 && e <= 101) {
        // The codes do not run in step with the explanations: 97 gives -1503 and 98 gives -1502.
        static const int platform[] = {-1501, -1503, -1502, -1504, -1505, -1506};
        return platform[e - 96];
    }
    if (e == 145 || e == 146 || (e >= 150 && e <= 152) || e == 165 || e == 181) return -21;
    if (e == 192) return -64;
    if (e == 193) return -3604;
    if (e == 197) return -3;
    if (e >= 198 && e <= 210) return static_cast<int>(-102 - (e - 198));
    if (e == 219 || e == 220) return -63;
    if (e >= 226 && e <= 228) return -3;
    if (e == 231) return -36;
    if (e >= 232 && e <= 237) return static_cast<int>(-3001 - (e - 232));
    if (e == 238 || e == 239) return -3;
    if (e == 240 || e == 241) return -14;
    if (e == 250) return -59;
    if (e == 251) return -3201;
    return ERR_GENERIC_ERROR;
}

// The class in bits 16 to 23 decides first; the low byte is used only for classes without a code
// of their own, and 0 there yields the generic error.
int decodeSapiError(long s) {
    long cls = (s >> 16) & 0xFF;
    if (cls == 1 || cls == 11) return -36;
    if (cls == 2) return -73;
    if (cls == 12) return -87;
    long explanation = s & 0xFF;
    if (explanation == 0) return ERR_GENERIC_ERROR;
    return decodeSapiExplain(explanation);
}

int decodeSapiExplain(long e) {
    switch (e) {
    case 1:
    case 2: return -3;
    case 3: return -234;
    case 4:
    case 5: return -56;
    // Translated to 0, so errTranslation can return 0 for a non-zero status.
    case 6: return 0;
    case 7: return -7;
    case 9: return -36;
    // The cases above override the CT table, which would turn 9 into -21 instead of -36. Other
    // numbers, such as 8, take the CT translation.
    default: return decodeCtExplain(e);
    }
}
