#pragma once
// A note store on a temporary program folder with a Chinese name, bound to two
// window-free trees set up as the main window sets its tree boxes. Questions
// are answered from a queue (OK when it runs dry) and recorded with the tips
// and beeps.
#include "notestore/note_store.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_bytes.h"
#include "widgets/dialog_hooks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>

inline void SetUpNoteTree(TreeItemStore& tree)
{
    tree.PerItemColours = 1;
    tree.ExtraValueField = 1;
    tree.HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
    tree.IndexTasksOff = 1;
}

struct StorePrompts {
    std::deque<int32_t> answers;
    QStringList questions;
    QList<uint32_t> flags;
    QStringList tips;
    int beeps = 0;
};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.IsValid());
        programNative_ = folder_.NativePathOf(QStringLiteral("程序 文件夹"));
        QDir().mkpath(programNative_);
        program_ = ToProgramPath(programNative_) + u'\\';
        auto prompts = prompts_;
        RegisterNoteStoreMessageBox([prompts](const Text& text, uint32_t flags, const Text&, int32_t) {
            prompts->questions.append(text);
            prompts->flags.append(flags);
            if (prompts->answers.empty())
                return (flags & 0x0F) == 3 || (flags & 0x0F) == 4 ? 6 : 1;
            const int32_t answer = prompts->answers.front();
            prompts->answers.pop_front();
            return answer;
        });
        RegisterNoteStoreBeep([prompts] { ++prompts->beeps; });
        RegisterTipBox([prompts](QWidget*, QWidget*, const Text& text, int32_t, int32_t, int32_t, int32_t,
                           int32_t) { prompts->tips.append(text); });
        MakeStore();
    }

    void TearDown() override
    {
        RegisterNoteStoreMessageBox(nullptr);
        RegisterNoteStoreBeep(nullptr);
        RegisterTipBox(nullptr);
    }

    // A fresh store and trees on the same folders, as after a restart.
    void MakeStore()
    {
        store_ = std::make_unique<rg_ShuBiJiLei>();
        notes_ = std::make_unique<TreeItemStore>();
        recycle_ = std::make_unique<TreeItemStore>();
        SetUpNoteTree(*notes_);
        SetUpNoteTree(*recycle_);
        store_->InitStorePaths(program_);
        store_->NoteTree.Set(notes_.get());
        store_->RecycleTree.Set(recycle_.get());
    }
    void Restart()
    {
        MakeStore();
        store_->LoadNoteTree();
    }

    QString Native(const QString& relative) const { return programNative_ + u'/' + relative; }
    bool Exists(const QString& relative) const { return QFileInfo::exists(Native(relative)); }
    QByteArray Bytes(const QString& relative) const
    {
        QFile f(Native(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Put(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Native(relative)).absolutePath());
        QFile f(Native(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A text of the given UTF-16 code units, unpaired surrogates included.
    static QString Units(std::initializer_list<char16_t> units)
    {
        QString text;
        for (const char16_t u : units)
            text.append(QChar(u));
        return text;
    }
    // The relative paths of every file below the folder, sorted.
    QStringList FilesBelow(const QString& relative) const
    {
        QStringList out;
        const QString root = Native(relative);
        QDir dir(root);
        std::function<void(const QString&)> walk = [&](const QString& path) {
            for (const QFileInfo& info : QDir(path).entryInfoList(
                     QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
                if (info.isDir())
                    walk(info.filePath());
                else
                    out.append(dir.relativeFilePath(info.filePath()));
            }
        };
        walk(root);
        out.sort();
        return out;
    }
    // A change record as the store seals it: its head, its lines, and an end
    // line with the SHA-1 digest of everything before it.
    static QByteArray SealedRecord(const QByteArray& lines)
    {
        const QByteArray body = "notes-store-change 2\n" + lines;
        return body + "end\t" + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex() + '\n';
    }
    // The tree as "level:name:image" lines in pre-order.
    static QStringList Shape(TreeItemStore& tree)
    {
        QStringList out;
        for (int32_t i = 0; i < tree.ItemCount; ++i)
            out.append(QStringLiteral("%1:%2:%3")
                           .arg(tree.GetItemLevel(i))
                           .arg(tree.GetItemText(i))
                           .arg(tree.GetItemImage(i)));
        return out;
    }
    int32_t Find(TreeItemStore& tree, const QString& path)
    {
        for (int32_t i = 0; i < tree.ItemCount; ++i) {
            if (tree.GetItemPath(i) == path)
                return i;
        }
        return -1;
    }

    TempFolder folder_;
    QString programNative_;
    Text program_;
    std::shared_ptr<StorePrompts> prompts_ = std::make_shared<StorePrompts>();
    std::unique_ptr<rg_ShuBiJiLei> store_;
    std::unique_ptr<TreeItemStore> notes_;
    std::unique_ptr<TreeItemStore> recycle_;
};
