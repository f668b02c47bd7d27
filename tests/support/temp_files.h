// Temporary files and folders of the tests: unique names (tests run in
// parallel), under $TMPDIR or /tmp, removed when the object goes out of scope
// even when an assertion ends the test early.
#ifndef TESTS_SUPPORT_TEMP_FILES_H
#define TESTS_SUPPORT_TEMP_FILES_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvtest {

// The folder for temporary files: $TMPDIR when set, else /tmp.
inline std::string tempBase()
{
    char const *base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

// A folder of its own for one test, removed with everything in it afterwards.
// path() is empty when the folder could not be made.
class TempDir {
public:
    explicit TempDir(std::string const &prefix = "orv_test")
    {
        std::string tmpl = tempBase() + "/" + prefix + "_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (char *made = mkdtemp(buf.data()))
            m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(TempDir const &) = delete;
    TempDir &operator=(TempDir const &) = delete;

    std::string const &path() const { return m_path; }
    std::string file(std::string const &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// An empty file with a unique name, removed afterwards. path() is empty when
// the file could not be made.
class TempFile {
public:
    explicit TempFile(std::string const &prefix = "orv_test")
    {
        std::string tmpl = tempBase() + "/" + prefix + "_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        int fd = mkstemp(buf.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = buf.data();
        }
    }
    ~TempFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(TempFile const &) = delete;
    TempFile &operator=(TempFile const &) = delete;

    std::string const &path() const { return m_path; }
    char const *c_str() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// The whole content of a file; empty when it cannot be read.
inline std::string readFile(std::string const &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace orvtest

#endif
