// The trace copy of a request never holds a secret: every form the requests
// carry one in, and requests the parser would refuse.
#include "teqlite/TraceMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TraceMask, MasksEveryFormOfSecret)
{
    struct Case {
        char const *request;
        char const *traced;
    } const cases[] = {
        {"<E pcPassword=\"s1\" pcUser=\"u\"/>", "<E pcPassword=\"****\" pcUser=\"u\"/>"},
        {"<E Password='s2'/>", "<E Password='****'/>"},
        {"<E password = \"s3\" />", "<E password = \"****\" />"},
        {"<E\n\tPASSWORD\n=\n's4'>", "<E\n\tPASSWORD\n=\n'****'>"},
        {"<Login name=\"admin\" password=\"s5\"/>", "<Login name=\"admin\" password=\"****\"/>"},
        {"<TeqAttribute name=\"LoginPassword\" value=\"s6\"/>", "<TeqAttribute name=\"LoginPassword\" value=\"****\"/>"},
        {"<TeqAttribute value='s7' name = 'FCSAdminPassword' />",
         "<TeqAttribute value='****' name = 'FCSAdminPassword' />"},
        {"<TeqAttribute name=\"FTPCoreFiles\" value=\"'ip'1.2.3.4'pw's8'\"/>",
         "<TeqAttribute name=\"FTPCoreFiles\" value=\"****\"/>"},
        {"<TeqAttribute name='CommunityInfoSet' value=\"'c'public's9'\"/>",
         "<TeqAttribute name='CommunityInfoSet' value=\"****\"/>"},
        // The parser reads "Login&#x50;assword" as LoginPassword; an entity it
        // cannot resolve counts as a secret name.
        {"<TeqAttribute name=\"Login&#x50;assword\" value=\"s10\"/>",
         "<TeqAttribute name=\"Login&#x50;assword\" value=\"****\"/>"},
        {"<TeqAttribute name=\"&n;\" value=\"s11\"/>", "<TeqAttribute name=\"&n;\" value=\"****\"/>"},
        {"<TeqAttribute name=\"SwitchName\" value=\"kept\"/>", "<TeqAttribute name=\"SwitchName\" value=\"kept\"/>"},
        {"<Password>s12</Password><X>kept</X>", "<Password>****</Password><X>kept</X>"},
        {"<UserPassword><![CDATA[s13<]]></UserPassword>", "<UserPassword><![CDATA[****]]></UserPassword>"},
        // Not parsable: an unclosed quotation mark, a broken tag, no end at all.
        {"<E pcPassword=\"s14 /></TEQRequest>", "<E pcPassword=\"****"},
        {"<E x=1 pcPassword=s15 <F password='s16'>", "<E x=1 pcPassword=**** <F password='****'>"},
        {"<Password>s17", "<Password>****"},
        {"no tags at all", "no tags at all"},
        // Names as the parser reads them: a reference in an attribute's or an
        // element's name (refused by the parser, traced all the same).
        {"<Login pass&#119;ord=\"s18\"/>", "<Login pass&#119;ord=\"****\"/>"},
        {"<Login user=\"u\" pass&#x77;ord='s19' x='kept'/>", "<Login user=\"u\" pass&#x77;ord='****' x='kept'/>"},
        {"<TeqAttribute na&#109;e='LoginPassword' value='s20'/>",
         "<TeqAttribute na&#109;e='LoginPassword' value='****'/>"},
        {"<Pass&#119;ord>s21</Pass&#119;ord>", "<Pass&#119;ord>****</Pass&#119;ord>"},
        // A configuration text's password lines, in plain text and CDATA.
        {"<ConfigData>a:1\nftp.password:s22\r\nftp.user:u\n</ConfigData>",
         "<ConfigData>a:1\nftp.password:****\r\nftp.user:u\n</ConfigData>"},
        {"<ConfigData allowReboot='0'><![CDATA[x:1\nsnmp.Password: s23\n]]>ftp.pass&#119;ord:s24</ConfigData>",
         "<ConfigData allowReboot='0'><![CDATA[x:1\nsnmp.Password:****\n]]>ftp.pass&#119;ord:****</ConfigData>"},
        {"<Other>ftp.password:kept</Other>", "<Other>ftp.password:kept</Other>"},
        // The download joins a ConfigData's CDATA sections, whatever stands
        // between them: a line, a value or a key split over sections is one.
        {"<ConfigData><![CDATA[ftp.password:]]><![CDATA[s27\n]]></ConfigData>",
         "<ConfigData><![CDATA[ftp.password:]]><![CDATA[****\n]]></ConfigData>"},
        {"<ConfigData><![CDATA[ftp.pass]]><!-- c --><![CDATA[word:s2]]><![CDATA[8\nx:kept]]></ConfigData>",
         "<ConfigData><![CDATA[ftp.pass]]><!-- c --><![CDATA[word:****]]><![CDATA[****\nx:kept]]></ConfigData>"},
        {"<ConfigData><![CDATA[ftp.pa]]><x a='1'/><![CDATA[ssword::s29]]></ConfigData>",
         "<ConfigData><![CDATA[ftp.pa]]><x a='1'/><![CDATA[ssword:****]]></ConfigData>"},
        // SNMP communities are credentials: masked as passwords are, in
        // every form.
        {"<ConfigData><![CDATA[snmp.community:s30\nsnmp.contact:kept\n]]></ConfigData>",
         "<ConfigData><![CDATA[snmp.community:****\nsnmp.contact:kept\n]]></ConfigData>"},
        {"<ConfigData><![CDATA[snmp.comm]]><![CDATA[unity.1:s31\n]]></ConfigData>",
         "<ConfigData><![CDATA[snmp.comm]]><![CDATA[unity.1:****\n]]></ConfigData>"},
        {"<ConfigData>snmp.Comm&#x75;nity:s32&#10;a:kept</ConfigData>",
         "<ConfigData>snmp.Comm&#x75;nity:****&#10;a:kept</ConfigData>"},
        {"<ConfigData>::SNMP.COMMUNITY:s33</ConfigData>", "<ConfigData>::SNMP.COMMUNITY:****</ConfigData>"},
        // An internal subset, where a default or an entity may hold a secret.
        {"<!DOCTYPE TEQRequest [<!ATTLIST Login password CDATA \"s25\">]><TEQRequest/>",
         "<!DOCTYPE TEQRequest [****]><TEQRequest/>"},
        {"<!DOCTYPE R [<!ENTITY e \"]s26\">]><R/>", "<!DOCTYPE R [****]><R/>"},
        {"<!DOCTYPE R SYSTEM \"r.dtd\"><R a='kept'/>", "<!DOCTYPE R SYSTEM \"r.dtd\"><R a='kept'/>"},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(c.traced, teq::maskSecrets(c.request));
    }
}

}  // namespace
