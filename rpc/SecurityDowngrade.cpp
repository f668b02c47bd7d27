/*
 * Sorts login failure codes by exact match; any unlisted code gives false.
 */
#include "rpc/SecurityDowngrade.h"

bool isSecurityDowngradeCode(long code) {
    switch (code) {
    case -60712:
    case -10300:
    case -10301:
    case -10023:
    case -1:
        return true;
    default:
        return false;
    }
}
