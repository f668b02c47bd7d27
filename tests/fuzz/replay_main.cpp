// Runs a fuzz target's entry point over files, and over every file of the
// directories given (in name order): the seed corpus in the tree as a test,
// or a crash file that scripts/fuzz reported, by hand. Without libFuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool runFile(std::string const &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so the sanitizers see any read past it.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    uint8_t *data = input.empty() ? nullptr : input.data();
    LLVMFuzzerTestOneInput(data, input.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        struct stat st;
        if (stat(arg.c_str(), &st) != 0) {
            std::fprintf(stderr, "%s: not found\n", arg.c_str());
            return 2;
        }
        std::vector<std::string> files;
        if (S_ISDIR(st.st_mode)) {
            if (DIR *dir = opendir(arg.c_str())) {
                while (dirent *e = readdir(dir)) {
                    std::string path = arg + "/" + e->d_name;
                    struct stat f;
                    if (stat(path.c_str(), &f) == 0 && S_ISREG(f.st_mode))
                        files.push_back(path);
                }
                closedir(dir);
            }
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        for (std::string const &f : files) {
            if (!runFile(f)) {
                std::fprintf(stderr, "%s: not readable\n", f.c_str());
                return 2;
            }
            ++ran;
        }
    }
    std::printf("%d inputs run\n", ran);
    return ran > 0 ? 0 : 2;
}
