// The shared library as a caller's linker and loader see it: its soname, and
// every function of tests/api/exports.list in its dynamic symbol table under
// its plain (C) name and declared in a public header.
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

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
    std::string error;                       // empty when the file was read
    std::string soname;
    std::map<std::string, Elf64_Sym> symbols;  // by name; a defined one wins over an undefined one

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
};

DynamicTable readDynamicTable(std::string const &path)
{
    DynamicTable t;
    std::string const f = readFile(path);
    auto fits = [&f](uint64_t off, uint64_t size) { return off <= f.size() && size <= f.size() - off; };
    auto text = [&f](uint64_t strOff, uint64_t strSize, uint64_t idx) -> std::string {
        if (idx >= strSize)
            return {};
        char const *s = f.data() + strOff + idx;
        return std::string(s, strnlen(s, strSize - idx));
    };

    Elf64_Ehdr eh;
    if (!fits(0, sizeof eh) || std::memcmp(f.data(), ELFMAG, SELFMAG) != 0 || f[EI_CLASS] != ELFCLASS64) {
        t.error = "not a 64-bit ELF file: " + path;
        return t;
    }
    std::memcpy(&eh, f.data(), sizeof eh);
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) {
        t.error = "bad section table";
        return t;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), f.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));

    bool sawSymbols = false;
    for (Elf64_Shdr const &sh : sections) {
        if (sh.sh_type != SHT_DYNSYM && sh.sh_type != SHT_DYNAMIC)
            continue;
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
            for (uint64_t off = 0; off + sizeof(Elf64_Dyn) <= sh.sh_size; off += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                std::memcpy(&d, f.data() + sh.sh_offset + off, sizeof d);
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
            if (name.empty())
                continue;
            auto [it, added] = t.symbols.emplace(name, s);
            if (!added && it->second.st_shndx == SHN_UNDEF)
                it->second = s;
        }
    }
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
        line = std::regex_replace(line, std::regex("#.*|\\s+"), "");
        if (line.empty())
            continue;
        if (line.front() == '[')
            current = line;
        else if (current == section)
            names.push_back(line);
    }
    return names;
}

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
    std::string const version = ORV_VERSION;  // major.minor.patch
    EXPECT_EQ(table->soname, "libtenixapi.so." + version.substr(0, version.find('.')));
    std::string const file = ORV_TENIXAPI_FILE;
    EXPECT_EQ(file.substr(file.rfind('/') + 1), "libtenixapi.so." + version);
}

TEST_F(Exports, EveryListedFunctionIsExportedWithCLinkageAndDeclaredInTheHeader)
{
    std::vector<std::string> const names = listed("[exported]");
    ASSERT_GT(names.size(), 20u) << "the list was not read: " << ORV_EXPORTS_LIST;
    std::string headers;
    for (auto const &file : std::filesystem::directory_iterator(ORV_PUBLIC_HEADERS))
        if (file.path().extension() == ".h")
            headers += readFile(file.path());
    ASSERT_FALSE(headers.empty()) << ORV_PUBLIC_HEADERS;
    for (std::string const &name : names) {
        EXPECT_TRUE(table->exportsFunction(name))
            << name << " is not exported as a function under its plain name (C linkage) by " << ORV_TENIXAPI_FILE;
        EXPECT_TRUE(std::regex_search(headers, std::regex("\\b" + name + "\\s*\\(")))
            << name << " is not declared in a header of " << ORV_PUBLIC_HEADERS;
    }
}

TEST_F(Exports, NoPendingFunctionIsExportedYet)
{
    std::vector<std::string> const pending = listed("[pending]");
    EXPECT_FALSE(pending.empty());
    for (std::string const &name : pending)
        EXPECT_FALSE(table->exportsFunction(name))
            << name << " is exported now: move its line from [pending] to [exported] in " << ORV_EXPORTS_LIST;
}

TEST_F(Exports, FunctionsTheLibraryOnlyCallsAreNotExported)
{
    // malloc stands in the table as an undefined symbol that the loader binds
    // to the C library.
    ASSERT_EQ(table->symbols.count("malloc"), 1u);
    EXPECT_EQ(table->symbols.at("malloc").st_shndx, SHN_UNDEF);
    EXPECT_FALSE(table->exportsFunction("malloc"));
}

TEST_F(Exports, AFunctionWithCPlusPlusLinkageIsNotExportedUnderItsPlainName)
{
    // buildVersionText is a C++ function of the library: exported, but only
    // under its mangled name, which no C caller links against.
    bool mangled = false;
    for (auto const &[name, sym] : table->symbols)
        mangled = mangled || (name.rfind("_Z16buildVersionText", 0) == 0 && sym.st_shndx != SHN_UNDEF);
    EXPECT_TRUE(mangled);
    EXPECT_FALSE(table->exportsFunction("buildVersionText"));
}

}  // namespace
