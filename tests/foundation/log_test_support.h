// Helpers of the tracing tests: a private temporary folder per test, reading
// trace files back and splitting them into records and fields.
#ifndef TESTS_FOUNDATION_LOG_TEST_SUPPORT_H
#define TESTS_FOUNDATION_LOG_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_files.h"

namespace logtest {

using orvtest::TempDir;
using orvtest::readFile;

inline bool exists(std::string const &path)
{
    return std::filesystem::exists(path);
}

// How many descriptors of this process are open on the file.
inline int openCount(std::string const &path)
{
    std::error_code ec;
    auto const target = std::filesystem::weakly_canonical(path, ec);
    int count = 0;
    for (auto const &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        auto const link = std::filesystem::read_symlink(entry.path(), lec);
        if (!lec && link == target)
            ++count;
    }
    return count;
}

// A trace file is a line feed, then records separated by line feeds; each
// record is twelve "Label: value" fields separated by tabs.
using Record = std::map<std::string, std::string>;

inline char const *const kLabels[] = {
    "Sequence Number",  "Creation Time",      "Level",           "Level Name",
    "Logger Name",      "Thread ID",          "Source File Name", "Source Line Number",
    "Source Class Name", "Source Method Name", "Source Arguments", "Message"};

// Splits one record line; a field that is missing, misplaced or unlabelled
// fails the test.
inline Record parseRecord(std::string const &line)
{
    Record rec;
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        auto const tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    EXPECT_EQ(fields.size(), 12u) << "record: " << line;
    for (size_t i = 0; i < fields.size() && i < 12; ++i) {
        std::string const label = std::string(kLabels[i]) + ": ";
        EXPECT_EQ(fields[i].compare(0, label.size(), label), 0) << "field " << i << " of: " << line;
        rec[kLabels[i]] = fields[i].substr(label.size() <= fields[i].size() ? label.size() : fields[i].size());
    }
    return rec;
}

inline std::vector<Record> parseFile(std::string const &text)
{
    std::vector<Record> records;
    if (text.empty())
        return records;
    EXPECT_EQ(text[0], '\n') << "a trace file starts with a line feed";
    std::string::size_type start = 1;
    while (start <= text.size()) {
        auto const nl = text.find('\n', start);
        records.push_back(parseRecord(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start)));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return records;
}

}  // namespace logtest

#endif
