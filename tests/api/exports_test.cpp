// The shared library as a caller's linker and loader see it: its soname, and
// exactly the functions of tests/api/exports.list in its dynamic symbol table
// under their plain (C) names, each declared in the public header, and every
// function of the header in the list, besides the few of its C++ part under
// their C++ names; the Java bridge exports its natives only.
#include <algorithm>
#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"

namespace {

// Opening at the end makes tellg give the size, so the buffer is allocated once. A file that
// cannot be opened or read in full gives an empty string, the same as an empty file, so callers
// check for emptiness or too few entries.
std::string readFile(std::string const &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string data(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    return in ? data : std::string();
}

// What the dynamic section and the dynamic symbol table of a 64-bit ELF
// shared library say. Every offset is checked against the file's size.
struct DynamicTable {
    // A table with an error may still be partly filled, so test this before trusting the other
    // fields.
    std::string error;                       // empty when the file was read
    std::string soname;
    std::map<std::string, Elf64_Sym> symbols;  // by name; a defined one wins over an undefined one

    // The strict test, for names that must be callable: a defined function, global or weak, with
    // default visibility. A name that is in the table but undefined, such as an import, gives
    // false.
    bool exportsFunction(std::string const &name) const
    {
        auto it = symbols.find(name);
        if (it == symbols.end())
            return false;
        Elf64_Sym const &s = it->second;
        int const bind = ELF64_ST_BIND(s.st_info);
        return s.st_shndx != SHN_UNDEF && ELF64_ST_TYPE(s.st_info) == STT_FUNC &&
               (bind == STB_GLOBAL || bind == STB_WEAK) && ELF64_ST_VISIBILITY(s.st_other) == STV_DEFAULT;
    }

    // Any symbol (function, data, ...) another object could bind to.
    bool exportsSymbol(std::string const &name) const
    {
        // Wider than exportsFunction on purpose: it ignores the symbol type and also accepts
        // unique binding and protected visibility, so that exported data or a protected function
        // cannot slip past the check for extra symbols.
        auto it = symbols.find(name);
        if (it == symbols.end())
            return false;
        Elf64_Sym const &s = it->second;
        int const bind = ELF64_ST_BIND(s.st_info);
        return s.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE) &&
               ELF64_ST_VISIBILITY(s.st_other) != STV_HIDDEN && ELF64_ST_VISIBILITY(s.st_other) != STV_INTERNAL;
    }
};

// Walks the section headers, not the program headers, and picks the dynamic section for the soname
// and the dynamic symbol table for the names. It stops at the first malformed part, with the
// reason in error.
DynamicTable readDynamicTable(std::string const &path)
{
    DynamicTable t;
    std::string const f = readFile(path);
    // Compares by subtraction because off + size could wrap around: an offset near the 64-bit
    // maximum plus a small size would look like a small, valid end. The first condition keeps the
    // subtraction from going below zero.
    auto fits = [&f](uint64_t off, uint64_t size) { return off <= f.size() && size <= f.size() - off; };
    // Reads a name at an index of a string table. An index past the table gives an empty string,
    // and strnlen stops at the table's end when the last name has no terminator. The caller must
    // already have checked that the table lies within the file.
    auto text = [&f](uint64_t strOff, uint64_t strSize, uint64_t idx) -> std::string {
        if (idx >= strSize)
            return {};
        char const *s = f.data() + strOff + idx;
        return std::string(s, strnlen(s, strSize - idx));
    };

    Elf64_Ehdr eh;
    // The size test comes first, so the magic bytes and the class byte are read only when a whole
    // header is there.
    if (!fits(0, sizeof eh) || std::memcmp(f.data(), ELFMAG, SELFMAG) != 0 || f[EI_CLASS] != ELFCLASS64) {
        t.error = "not a 64-bit ELF file: " + path;
        return t;
    }
    // Structures are copied out rather than read through a cast pointer, since the file's bytes in
    // a string need not be aligned for them.
    std::memcpy(&eh, f.data(), sizeof eh);
    // The entry size must match because the whole table is copied below as an array of Elf64_Shdr.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) {
        t.error = "bad section table";
        return t;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), f.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));

    bool sawSymbols = false;
    for (Elf64_Shdr const &sh : sections) {
        // The static symbol table is passed over: it may also name local functions, which no other
        // object can bind to.
        if (sh.sh_type != SHT_DYNSYM && sh.sh_type != SHT_DYNAMIC)
            continue;
        // For both section types sh_link is the index of the string table holding their names, so
        // it must be within range before it is used as a subscript below.
        if (sh.sh_link >= sections.size() || !fits(sh.sh_offset, sh.sh_size)) {
            t.error = "bad dynamic section";
            return t;
        }
        Elf64_Shdr const &str = sections[sh.sh_link];
        if (!fits(str.sh_offset, str.sh_size)) {
            t.error = "bad string table";
            return t;
        }
        if (sh.sh_type == SHT_DYNAMIC) {
            // The loop condition takes whole entries only; a remainder shorter than one entry at
            // the section's end is ignored.
            for (uint64_t off = 0; off + sizeof(Elf64_Dyn) <= sh.sh_size; off += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                std::memcpy(&d, f.data() + sh.sh_offset + off, sizeof d);
                // The value of a DT_SONAME entry is an offset into the string table, not the name
                // itself.
                if (d.d_tag == DT_SONAME)
                    t.soname = text(str.sh_offset, str.sh_size, d.d_un.d_val);
            }
            continue;
        }
        sawSymbols = true;
        for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym s;
            std::memcpy(&s, f.data() + sh.sh_offset + off, sizeof s);
            std::string const name = text(str.sh_offset, str.sh_size, s.st_name);
            // The first entry of an ELF symbol table is a reserved one without a name, and other
            // nameless entries are of no use in a map keyed by name.
            if (name.empty())
                continue;
            // One name may occur more than once. The first entry stays unless it is undefined;
            // then the later one replaces it, so a definition is found whatever the order.
            auto [it, added] = t.symbols.emplace(name, s);
            if (!added && it->second.st_shndx == SHN_UNDEF)
                it->second = s;
        }
    }
    // Without this a library lacking the table would look like one that exports nothing, and the
    // tests that look for unwanted exports would pass.
    if (!sawSymbols)
        t.error = "no dynamic symbol table in " + path;
    return t;
}

// The names of one section ("[exported]" or "[pending]") of the list.
std::vector<std::string> listed(std::string const &section)
{
    std::istringstream in(readFile(ORV_EXPORTS_LIST));
    std::vector<std::string> names;
    std::string line, current;
    while (std::getline(in, line)) {
        // Drops comments and all white space, so "  name  # note" becomes "name" and a line with
        // only a comment becomes empty.
        line = std::regex_replace(line, std::regex("#.*|\\s+"), "");
        if (line.empty())
            continue;
        // A bracketed line opens a section that lasts until the next one. Names before the first
        // section belong to none, and an unknown section or unreadable list gives an empty result.
        if (line.front() == '[')
            current = line;
        else if (current == section)
            names.push_back(line);
    }
    return names;
}

// The functions a C header declares: each declaration at file level (not a
// typedef, not inside a record) names its function right before its first
// parenthesis. Comments and preprocessor lines are left out first.
std::vector<std::string> headerFunctions(std::string text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The comment becomes a space so that the words on either side do not join. The index is
        // left on the closing slash, which the loop's increment steps over; an unclosed comment
        // runs to the end of the text.
        if (text.compare(i, 2, "/*") == 0) {
            std::size_t const end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            plain += ' ';
        } else if (text.compare(i, 2, "//") == 0) {
            // Stops one character before the line break so that the break itself is still copied;
            // the next step needs it to tell where a preprocessor line ends.
            i = std::min(text.find('\n', i), text.size()) - 1;
        } else {
            plain += text[i];
        }
    }
    text = plain;
    text = std::regex_replace(text, std::regex(R"((^|\n)[ \t]*#[^\n]*)"), "\n");
    // Removes the opening of the extern "C" block and a closing brace that ends its line. If that
    // opening brace stayed, the depth below would be 1 for every declaration inside and none would
    // be found.
    text = std::regex_replace(text, std::regex(R"(extern\s*"C"\s*\{|\}\s*(?=$|\n))"), " ");
    std::vector<std::string> names;
    std::regex const typedefStart(R"(^\s*typedef\b)"), calledName(R"(([A-Za-z_]\w*)\s*\()");
    std::string statement;
    int depth = 0;
    for (char c : text) {
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        // Only a semicolon outside braces ends a statement, so a record with its members is
        // collected as one piece and a typedef of it is recognised by its first word.
        if (c != ';' || depth != 0) {
            statement += c;
            continue;
        }
        // The search takes the first name before a parenthesis, so a parameter that is itself a
        // function pointer does not hide the function's own name.
        std::smatch m;
        if (!std::regex_search(statement, typedefStart) && std::regex_search(statement, m, calledName))
            names.push_back(m[1]);
        statement.clear();
    }
    return names;
}

// The library is read once for all tests of the suite, which share the table and only read it. The
// assertion in SetUp keeps a test body from running on a table that could not be read.
class Exports : public ::testing::Test {
protected:
    static void SetUpTestSuite() { table = new DynamicTable(readDynamicTable(ORV_TENIXAPI_FILE)); }
    static void TearDownTestSuite()
    {
        delete table;
        table = nullptr;
    }
    void SetUp() override { ASSERT_EQ(table->error, ""); }
    static DynamicTable *table;
};
DynamicTable *Exports::table = nullptr;

TEST_F(Exports, SonameCarriesTheMajorVersionAndTheFileTheWholeVersion)
{
    // With version 4.2.1, for example, the soname must end in .so.4 and the file name in
    // .so.4.2.1.
    std::string const version = ORV_VERSION;  // major.minor.patch
    EXPECT_EQ(table->soname, "libtenixapi.so." + version.substr(0, version.find('.')));
    std::string const file = ORV_TENIXAPI_FILE;
    EXPECT_EQ(file.substr(file.rfind('/') + 1), "libtenixapi.so." + version);
}

TEST_F(Exports, EveryListedFunctionIsExportedWithCLinkageAndDeclaredInTheHeader)
{
    std::vector<std::string> const names = listed("[exported]");
    // An unreadable list gives no names, and the loop below would then pass without checking
    // anything.
    ASSERT_GT(names.size(), 20u) << "the list was not read: " << ORV_EXPORTS_LIST;
    std::string headers;
    for (auto const &file : std::filesystem::directory_iterator(ORV_PUBLIC_HEADERS))
        if (file.path().extension() == ".h")
            headers += readFile(file.path());
    ASSERT_FALSE(headers.empty()) << ORV_PUBLIC_HEADERS;
    // Every name that stands before a parenthesis, in one pass over the text
    // (a search per name takes minutes under the sanitizers).
    std::set<std::string> called;
    std::regex const calledName(R"(\b([A-Za-z_]\w*)\s*\()");
    for (std::sregex_iterator m(headers.begin(), headers.end(), calledName), end; m != end; ++m)
        called.insert((*m)[1]);
    for (std::string const &name : names) {
        EXPECT_TRUE(table->exportsFunction(name))
            << name << " is not exported as a function under its plain name (C linkage) by " << ORV_TENIXAPI_FILE;
        EXPECT_TRUE(called.count(name)) << name << " is not declared in a header of " << ORV_PUBLIC_HEADERS;
    }
}

TEST_F(Exports, TheCxxFunctionsAreExportedUnderTheirCxxNamesAndDeclaredInTheHeadersCxxPart)
{
    std::vector<std::string> const names = listed("[exported-c++]");
    ASSERT_EQ(names.size(), 4u) << "the processCommand overloads on standard strings, changeable and constant";
    // The Windows bridge links against the forms on changeable strings.
    std::vector<std::string> signatures;
    // The list holds mangled names. The demangler returns a block from malloc, which is freed
    // here; on failure it is null, which free accepts, and the name is left out of the signatures.
    for (std::string const &name : names) {
        int status = -1;
        char *plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        if (status == 0)
            signatures.emplace_back(plain);
        std::free(plain);
    }
    for (char const *form : {"processCommand(std::__cxx11::basic_string<char, std::char_traits<char>, "
                             "std::allocator<char> >&, std::__cxx11::basic_string<char, std::char_traits<char>, "
                             "std::allocator<char> >&)",
                             "processCommand(std::__cxx11::basic_string<char, std::char_traits<char>, "
                             "std::allocator<char> >&, char**)"})
        EXPECT_NE(std::find(signatures.begin(), signatures.end(), form), signatures.end()) << form << " is not listed";
    std::string const header = readFile(ORV_PUBLIC_HEADERS "/orvapi.h");
    std::smatch open;
    // The pattern finds the guarded brace that closes the extern "C" block. What follows it is the
    // C++ part, so a declaration inside the C block does not satisfy the check below.
    ASSERT_TRUE(std::regex_search(header, open, std::regex(R"(#ifdef __cplusplus\s*\}\s*)")))
        << "orvapi.h has no C++ part after its C declarations";
    std::string const cxxPart = open.suffix();
    for (std::string const &name : names) {
        EXPECT_TRUE(table->exportsFunction(name)) << name << " is not exported by " << ORV_TENIXAPI_FILE;
        int status = -1;
        char *plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        // Must come before the string is built, because a failed demangling leaves a null pointer.
        ASSERT_EQ(status, 0) << name << " is no C++ name";
        std::string const signature = plain;
        std::free(plain);
        // Cuts the signature at its parameter list, leaving processCommand. The header check is
        // therefore by name only; the overloads are told apart by their exported symbols.
        std::string const function = signature.substr(0, signature.find('('));
        EXPECT_TRUE(std::regex_search(cxxPart, std::regex("\\b" + function + "\\s*\\(")))
            << signature << " is not declared in the C++ part of orvapi.h";
    }
}

TEST_F(Exports, NoPendingFunctionIsExportedYet)
{
    // An empty section passes, since nothing is then waiting to be exported.
    for (std::string const &name : listed("[pending]"))
        EXPECT_FALSE(table->exportsFunction(name))
            << name << " is exported now: move its line from [pending] to [exported] in " << ORV_EXPORTS_LIST;
}

TEST_F(Exports, FunctionsTheLibraryOnlyCallsAreNotExported)
{
    // malloc stands in the table as an undefined symbol that the loader binds
    // to the C library.
    ASSERT_EQ(table->symbols.count("malloc"), 1u);
    // The assertion above ensures that at() finds the entry. This shows that standing in the table
    // is not enough to count as exported.
    EXPECT_EQ(table->symbols.at("malloc").st_shndx, SHN_UNDEF);
    EXPECT_FALSE(table->exportsFunction("malloc"));
}

TEST_F(Exports, NothingButTheListedFunctionsIsExported)
{
    // Internal functions (Base64Encode, threadProc, the XDR routines, every
    // C++ name) stay local, so a caller's own function of such a name
    // replaces nothing inside the library (installed_interpose shows it).
    std::vector<std::string> const names = listed("[exported]"), cxx = listed("[exported-c++]");
    // Both sections are allowed here, the plain names and the mangled ones, as the table holds
    // either kind as it is spelled in the file.
    std::set<std::string> allowed(names.begin(), names.end());
    allowed.insert(cxx.begin(), cxx.end());
    std::vector<std::string> extra;
    for (auto const &[name, sym] : table->symbols)
        if (table->exportsSymbol(name) && !allowed.count(name))
            extra.push_back(name);
    // The message shows at most 20 names, so a build that exports everything still gives a
    // readable failure.
    EXPECT_TRUE(extra.empty()) << extra.size() << " symbols exported beyond " << ORV_EXPORTS_LIST << ", e.g. "
                               << ::testing::PrintToString(std::vector<std::string>(
                                      extra.begin(), extra.begin() + std::min<std::size_t>(extra.size(), 20)));
}

TEST_F(Exports, EveryFunctionTheHeaderDeclaresIsListed)
{
    std::vector<std::string> const names = listed("[exported]");
    std::set<std::string> const allowed(names.begin(), names.end());
    std::vector<std::string> const declared = headerFunctions(readFile(ORV_PUBLIC_HEADERS "/orvapi.h"));
    // Guards against a header that was not read or not understood, which would leave the loop
    // nothing to check.
    ASSERT_GT(declared.size(), 20u);
    for (std::string const &name : declared)
        EXPECT_TRUE(allowed.count(name)) << name << " is declared in orvapi.h but not listed under [exported] in "
                                         << ORV_EXPORTS_LIST;
}

TEST(HeaderFunctions, AreTheDeclarationsOutsideTypesAndComments)
{
    // Each part tries one rule: a commented declaration, a macro, two typedefs with function
    // pointers, the extern "C" braces, a pointer result and a declaration over two lines. Only the
    // last three functions may remain.
    std::string const header = R"(
/* int Commented(void); */
#define MACRO(x) f(x)
typedef int (*Callback)(int);          // a type, not a function
typedef struct R { int (*fn)(void); } R;
#ifdef __cplusplus
extern "C" {
#endif
int Plain(OID_t *p);
const char *Pointer(void);
void Split(int a,
           int b);
#ifdef __cplusplus
}
#endif
)";
    EXPECT_EQ(headerFunctions(header), (std::vector<std::string>{"Plain", "Pointer", "Split"}));
}

// The result codes of the header are the error table's names under the
// library's prefix, with the table's codes.
TEST(HeaderErrorNames, AreTheRowsOfTheErrorTable)
{
    // Checked when the test is compiled, so these three macros are also proved usable as
    // constants, not just present as text.
    static_assert(ORV_ERR_NO_MEMORY == -2 && ORV_SUCCESS_NO_ISL == 500 && ORV_ERR_NOT_FOUND == -21, "codes");
    std::string const header = readFile(ORV_PUBLIC_HEADERS "/orvapi.h");
    std::map<std::string, long> defined;
    // Captures the name without its ORV_ prefix and the number with or without parentheses:
    // "#define ORV_ERR_NOT_FOUND (-21)" gives ERR_NOT_FOUND and -21.
    std::regex const define(R"(#define\s+ORV_((?:ERR|SUCCESS|FAIL)_\w+)\s+\(?(-?\d+)\)?)");
    for (std::sregex_iterator it(header.begin(), header.end(), define), end; it != end; ++it)
        defined[(*it)[1]] = std::stol((*it)[2]);
    std::set<std::string> rows;
    for (std::size_t i = 0; i < errorNameTableSize; ++i) {
        ApiErrorNameEntry const &row = errorNameTable[i];
        rows.insert(row.name);
        // Stops before the subscript below, which would add a missing name to the map with the
        // code 0.
        ASSERT_TRUE(defined.count(row.name)) << "ORV_" << row.name << " is missing from orvapi.h";
        EXPECT_EQ(row.code, defined[row.name]) << "ORV_" << row.name;
    }
    // The opposite direction: a code added to the header without a row in the table fails here.
    for (auto const &[name, code] : defined)
        EXPECT_TRUE(rows.count(name)) << "ORV_" << name << " (" << code << ") is no row of the error table";
}

#ifdef ORV_BRIDGE_FILE
TEST(BridgeExports, OnlyTheJavaNatives)
{
    DynamicTable const bridge = readDynamicTable(ORV_BRIDGE_FILE);
    ASSERT_EQ(bridge.error, "");
    int natives = 0;
    for (auto const &[name, sym] : bridge.symbols) {
        if (!bridge.exportsSymbol(name))
            continue;
        // rfind from position 0 matches only at the start of the name. Besides the natives, names
        // starting with JNI_On, such as the JNI_OnLoad hook that the Java runtime calls, are
        // allowed but not counted.
        bool const jni = name.rfind("Java_com_vestrel_orvapi_XMLAPI_", 0) == 0;
        natives += jni;
        EXPECT_TRUE(jni || name.rfind("JNI_On", 0) == 0) << name << " is exported by " << ORV_BRIDGE_FILE;
    }
    // Without a minimum, a bridge that exports nothing would pass the loop above.
    EXPECT_GE(natives, 2);
}
#endif

}  // namespace
