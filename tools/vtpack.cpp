// Packs content for the engine:
//   vtpack archive <out.vtp> <folder> [file ...]   files below the folder (all of them when none are named),
//                                                 stored under their path below the folder
//   vtpack zxml <in> <out>                         a text file (XML or string table) packed as "ZXML"
#include "core/files/vtpwriter.h"
#include "core/files/zxml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
// Replaces whatever bytes held. An empty file counts as success; false means it could not be
// opened.
bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A failed open also leaves the stream in a failed state, so this one test covers opening and
// writing.
bool WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

int Usage()
{
    std::cerr << "usage: vtpack archive <out.vtp> <folder> [file ...]\n"
                 "       vtpack zxml <in> <out>\n";
    return 2;
}

// Reads all files before writing, so an unreadable file or an overlong name ends the run with the
// output untouched. main has already checked that argv[2] and argv[3] exist.
int PackArchive(int argc, char** argv)
{
    fs::path out = argv[2];
    fs::path root = argv[3];
    std::vector<fs::path> files;
    if (argc > 4)
        for (int i = 4; i < argc; ++i)
            files.push_back(root / argv[i]);
    else
    {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
             it.increment(error))
            if (it->is_regular_file())
                files.push_back(it->path());
        // Directory iteration has no specified order; sorting makes the entry order repeatable.
        // Files named on the command line keep the order given.
        std::sort(files.begin(), files.end());
    }
    std::vector<TS50::TVtpEntry> entries;
    for (const fs::path& file : files)
    {
        std::string bytes;
        if (!ReadBytes(file, bytes))
        {
            std::cerr << "vtpack: cannot read " << file << "\n";
            return 1;
        }
        // Forward slashes on every platform: data/ui/a.xml packed from data is stored as ui/a.xml.
        std::string name = fs::relative(file, root).generic_string();
        // Counts bytes, not characters: 255 pass and 256 are refused.
        if (name.size() > 255)
        {
            std::cerr << "vtpack: name longer than 255 bytes: " << name << "\n";
            return 1;
        }
        entries.emplace_back(name, bytes);
    }
    if (!WriteBytes(out, TS50::BuildVtpArchive(entries)))
    {
        std::cerr << "vtpack: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

int PackZxml(char** argv)
{
    std::string text;
    if (!ReadBytes(argv[2], text))
    {
        std::cerr << "vtpack: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string packed = TS50::PackZxml(text);
    // An empty result is treated as a failure and, being tested first, keeps the output from being
    // opened.
    if (packed.empty() || !WriteBytes(argv[3], packed))
    {
        std::cerr << "vtpack: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "archive") == 0)
        return PackArchive(argc, argv);
    // Needs exactly four arguments, whereas archive takes any number of file names after the
    // folder.
    if (argc == 4 && strcmp(argv[1], "zxml") == 0)
        return PackZxml(argv);
    return Usage();
}
