#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

// A folder for one test, removed with everything in it afterwards. Its path
// is given both as a native path and in the program's "\"-separated form.
class TempFolder {
public:
    TempFolder();
    bool IsValid() const { return dir_.isValid(); }
    // The folder with "/" separators, without a trailing separator.
    QString NativePath() const { return dir_.path(); }
    // The folder in the program's form: "\" separators, no trailing one.
    QString ProgramPath() const;
    // A file below the folder, in the program's form ("a\\b.txt" style parts).
    QString ProgramPathOf(const QString& relative) const;
    QString NativePathOf(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// Every entry below a folder by its path's bytes ("a/b.txt"), links not
// followed: a folder as "folder", a link as "link " and its target, anything
// else that is not a plain file as "other", a file as its bytes.
std::map<QByteArray, QByteArray> FolderTreeByNames(const QString& folder);
