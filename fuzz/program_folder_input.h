#pragma once
// A program folder made from a fuzz input, for the targets that start a
// part of the program on one.
// Each input line makes one entry below a fresh temporary folder:
//   f<path>\t<text>    a file holding the text as UTF-16LE (the store's form)
//   b<path>\t<bytes>   a file holding the bytes as they are
//   d<path>            a folder
//   l<path>\t<target>  a symbolic link to <target> below the folder "outside"
//                      beside the program folder, or, with "@" first, below
//                      the program folder
// Paths are relative to the program folder with "/" between parts; "%HH"
// stands for the byte HH anywhere, so names may hold any byte but "/".
#include "platform/runtime_types.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace program_folder_input {

constexpr int kMaxEntries = 64;
constexpr int kMaxParts = 6;

inline QByteArray Unescape(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bool ok = false;
            const int byte = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The parts of a relative path, or none when a part is empty, "." or "..".
inline std::optional<std::vector<std::string>> PathParts(const QByteArray& path)
{
    std::vector<std::string> parts;
    for (const QByteArray& part : path.split('/')) {
        const QByteArray bytes = Unescape(part);
        if (bytes.isEmpty() || bytes == "." || bytes == ".." || bytes.contains('/') || bytes.contains('\0'))
            return std::nullopt;
        parts.push_back(bytes.toStdString());
    }
    if (parts.empty() || int(parts.size()) > kMaxParts)
        return std::nullopt;
    return parts;
}

inline fs::path Join(const fs::path& root, const std::vector<std::string>& parts)
{
    fs::path p = root;
    for (const std::string& part : parts)
        p /= part;
    return p;
}

inline void WriteBytes(const fs::path& file, const QByteArray& bytes)
{
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

inline void MakeEntry(const QByteArray& line, const fs::path& program, const fs::path& outside)
{
    if (line.isEmpty())
        return;
    const char op = line[0];
    const qsizetype tab = line.indexOf('\t');
    const QByteArray path = line.mid(1, tab < 0 ? -1 : tab - 1);
    const QByteArray data = tab < 0 ? QByteArray() : line.mid(tab + 1);
    const auto parts = PathParts(path);
    if (!parts)
        return;
    const fs::path where = Join(program, *parts);
    std::error_code error;
    if (fs::exists(fs::symlink_status(where, error)))
        return;
    switch (op) {
    case 'f': {
        const Text text = QString::fromUtf8(Unescape(data));
        WriteBytes(where, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        break;
    }
    case 'b':
        WriteBytes(where, Unescape(data));
        break;
    case 'd':
        fs::create_directories(where, error);
        break;
    case 'l': {
        const bool inside = data.startsWith('@');
        const auto target = PathParts(inside ? data.mid(1) : data);
        if (!target)
            return;
        fs::create_directories(where.parent_path(), error);
        fs::create_symlink(Join(inside ? program : outside, *target), where, error);
        break;
    }
    default:
        break;
    }
}

// Every entry below root by its path: "d" for a folder, "l" + target for a
// link, the bytes for a file.
inline std::map<fs::path, std::string> Snapshot(const fs::path& root)
{
    std::map<fs::path, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), root, error);
        if (it->is_symlink(error)) {
            entries[relative] = "l" + fs::read_symlink(it->path(), error).string();
        } else if (it->is_directory(error)) {
            entries[relative] = "d";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            entries[relative] = "f" + std::string(std::istreambuf_iterator<char>(in), {});
        }
        if (error)
            break;
    }
    return entries;
}

// A temporary folder holding the program folder made from the input and a
// folder "outside" beside it (a note, a folder with a note) that links may
// lead to; removed with everything in it at the end.
class ProgramFolder {
public:
    ProgramFolder(const uint8_t* data, size_t size)
    {
        if (!temp_.isValid())
            return;
        Root = temp_.path().toStdString();
        Program = Root / "program";
        Outside = Root / "outside";
        fs::create_directories(Program);
        WriteBytes(Outside / "note.txt", QByteArray("o\0u\0t\0", 6));
        WriteBytes(Outside / "dir" / "a.txt", QByteArray("a\0", 2));
        WriteBytes(Outside / "dir" / "a.json", QByteArray("{\0}\0", 4));
        const QList<QByteArray> lines
            = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
        for (qsizetype i = 0; i < lines.size() && i < kMaxEntries; ++i)
            MakeEntry(lines[i], Program, Outside);
        outsideBefore_ = Snapshot(Outside);
    }
    ~ProgramFolder()
    {
        // Qt cannot name every byte a name here may hold, so the folder is emptied here.
        std::error_code error;
        if (!Root.empty())
            for (const auto& entry : fs::directory_iterator(Root, error))
                fs::remove_all(entry.path(), error);
    }
    bool IsValid() const { return !Root.empty(); }
    // Nothing was written beside the program folder or through a link to outside.
    bool NothingChangedOutside() const
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Root, error)) {
            if (entry.path() != Program && entry.path() != Outside)
                return false;
        }
        return Snapshot(Outside) == outsideBefore_;
    }

    fs::path Root;
    fs::path Program;
    fs::path Outside;

private:
    QTemporaryDir temp_;
    std::map<fs::path, std::string> outsideBefore_;
};

} // namespace program_folder_input
