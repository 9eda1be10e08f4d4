#include "app/mainwindow/pending_controls.h"

#include "platform/files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>

PendingComboBox::PendingComboBox(QWidget* parent)
    : PlatformControl(parent)
    , edit_(new QLineEdit(this))
{
}

void PendingComboBox::SetListText(const Text& items)
{
    items_ = items.isEmpty() ? TextArray() : items.split(QStringLiteral("\r\n"));
}

void PendingComboBox::SelectItem(int32_t index, int32_t)
{
    current_ = index >= 0 && index < items_.size() ? index : -1;
    edit_->setText(current_ >= 0 ? items_[current_] : Text());
}

void PendingComboBox::resizeEvent(QResizeEvent*) { edit_->setGeometry(rect()); }

PendingPathBox::PendingPathBox(QWidget* parent)
    : PlatformControl(parent)
{
}

void PendingPathBox::SetText(const Text& text)
{
    text_ = text;
    update();
}

void PendingPathBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF0, 0xFF, 0xF0));
    p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter, text_);
}

PendingTreeBox::PendingTreeBox(QWidget* parent)
    : PlatformControl(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void PendingTreeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int32_t count = GetItemCount(-1);
    const int32_t selected = GetSelectedItem();
    for (int32_t i = 0; i < count; ++i) {
        const QRect row(4 + 16 * GetItemLevel(i), i * 22, width(), 22);
        if (i == selected)
            p.fillRect(QRect(0, row.y(), width(), 22), QColor(0xD9, 0xAE, 0xFF).lighter(130));
        p.drawText(row, Qt::AlignVCenter, GetItemText(i));
    }
}

void PendingTreeBox::mousePressEvent(QMouseEvent* event)
{
    const int32_t item = int32_t(event->position().y()) / 22;
    if (item < GetItemCount(-1))
        SelectItem(item);
    update();
}

PendingNoteStore::PendingNoteStore() { }

void PendingNoteStore::InitStorePaths(const Text& programFolder)
{
    StoreRoot = programFolder + QStringLiteral("元库\\");
    RecycleRoot = programFolder + QStringLiteral("回收库\\");
    TempRoot = programFolder + QStringLiteral("临时数据\\");
}

void PendingNoteStore::LoadNoteTree()
{
    if (!NoteTree)
        return;
    const ByteBuffer view = ReadWholeFile(StoreRoot + ViewFileName);
    if (view.size() >= 8) {
        NoteTree->LoadView(view, false);
        return;
    }
    CreateFolderPath(StoreRoot);
    const int32_t root = NoteTree->InsertChildItem(-1, RootNodeName, 0, 0, false);
    NoteTree->InsertChildItem(root, QStringLiteral("笔记1"), 1, 0, false);
    NoteTree->InsertChildItem(root, QStringLiteral("网页笔记"), 3, 1, false);
    NoteTree->InsertChildItem(root, QStringLiteral("MD笔记"), 5, 2, false);
    NoteTree->SelectItem(1);
    SaveTreeViews(0);
}

void PendingNoteStore::SaveTreeViews(int32_t)
{
    if (NoteTree)
        WriteFileAtomic(StoreRoot + ViewFileName, NoteTree->SaveView());
}

void PendingNoteStore::ResolvePath(Text& path)
{
    if (path.isEmpty() && NoteTree)
        path = NoteTree->GetItemPath(-1);
}

static Text ReadUtf16File(const Text& file)
{
    const ByteBuffer bytes = ReadWholeFile(file);
    return Text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

static ByteBuffer Utf16Bytes(const Text& text)
{
    return ByteBuffer(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
}

Text PendingNoteStore::ReadNodeText(Text& path, int32_t)
{
    ResolvePath(path);
    return path.isEmpty() ? Text() : ReadUtf16File(StoreRoot + path + QStringLiteral(".txt"));
}

int32_t PendingNoteStore::SaveNodeText(const Text& text, Text& path)
{
    ResolvePath(path);
    if (path.isEmpty())
        return 0;
    const Text file = StoreRoot + path + QStringLiteral(".txt");
    if (ReadUtf16File(file) == text && (FileExists(file) || text.isEmpty()))
        return 0;
    if (text.isEmpty())
        return DeleteFilePath(file) ? 1 : 0;
    CreateFolderPath(StoreRoot + path.section(QLatin1Char('\\'), 0, -2));
    return WriteFileAtomic(file, Utf16Bytes(text)) ? 1 : 0;
}

Text PendingNoteStore::ReadNodeMeta(Text& path)
{
    ResolvePath(path);
    return ReadUtf16File(StoreRoot + path + QStringLiteral(".json"));
}

void PendingNoteStore::WriteNodeMeta(const Text& meta, Text& path)
{
    ResolvePath(path);
    if (!path.isEmpty() && ReadNodeMeta(path) != meta)
        WriteFileAtomic(StoreRoot + path + QStringLiteral(".json"), Utf16Bytes(meta));
}

int32_t PendingNoteStore::NodeMetaGetInt(const Text& meta, const Text& key)
{
    return QJsonDocument::fromJson(meta.toUtf8()).object().value(key).toInt();
}

Text PendingNoteStore::NodeMetaSetInt(const Text& meta, const Text& key, int32_t value)
{
    QJsonObject object = QJsonDocument::fromJson(meta.toUtf8()).object();
    object.insert(key, value);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

