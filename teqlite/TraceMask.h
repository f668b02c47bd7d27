// The copy of a request that goes into the trace: every secret it carries is
// replaced by "****". Works on the raw text, so requests the parser refuses
// are masked as well. Names are judged as the parser would read them, with
// their character and entity references resolved. Masked are
//  - the value of every attribute whose name ends in "password" (any case),
//  - the text of every element whose name ends in "password",
//  - the value attribute of an element whose name attribute ends in
//    "password" or is "FTPCoreFiles" or "CommunityInfoSet" (the attribute
//    setters of AddAttributes),
//  - in the configuration text of a "ConfigData" element, the value of
//    every "key:value" line whose key holds "password" or "community" (any
//    case: SNMP community strings are credentials), read as the download
//    reads the text (its CDATA sections joined, so a line or a key split
//    over sections is one line) and as all of its content reads (text with
//    its references resolved),
//  - the whole internal subset of a document type declaration (defaults of
//    attributes and entity texts may carry secrets),
// with either quotation mark and blanks around "=". Where the text cannot be
// read as a tag the scan goes on at the next "<"; a value whose closing
// quotation mark is missing is masked to the end of the text.
#ifndef TEQLITE_TRACEMASK_H
#define TEQLITE_TRACEMASK_H

#include <string>

namespace teq {

std::string maskSecrets(std::string const &request);

}  // namespace teq

#endif
