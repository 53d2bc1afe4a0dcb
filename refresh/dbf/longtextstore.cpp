/*
 * Keeps long values as Base64 entries in a list of lines that mirrors one text file, while the
 * caller's field holds a marker. An entry opens with "key=", runs on over the following lines and
 * ends at an empty line or at the end of the list. ShraniLongText replaces or appends an entry in
 * memory and PreberiLongText looks one up; both load the file on first use. The disk is written
 * only by SaveFileStringList.
 */
#include "refresh/dbf/longtextstore.h"

#include "platform/codepage.h"
#include "refresh/dbf/ibase64.h"
#include "refresh/dbf/textlines.h"
#include "refresh/dbf/xbase1.h"

#include <QFile>
#include <QSaveFile>

namespace tavo::dbf {

QString TLongTextStore::Marker() { return QStringLiteral("MEMO_SAVEDINFILE"); }
QString TLongTextStore::MemoFileName() { return QStringLiteral("TAVOMEMO.txt"); }

TLongTextStore::TLongTextStore(std::function<QString()> currSaveDir)
    : m_currSaveDir(std::move(currSaveDir))
{
}

QStringList &TLongTextStore::GetFileStringList()
{
    if (!FFileStringList) {
        FFileStringList.emplace();
        // Files travel from the old platform, where the name's case did not matter.
        QFile file(TXBase::FindFileIgnoringCase(m_currSaveDir() + MemoFileName()));
        if (file.exists()) {
            // An unreadable file must not turn into an empty store that a
            // later save would write over it.
            if (!file.open(QIODevice::ReadOnly)) {
                // Back to "not loaded", so that the next call tries the file again.
                FFileStringList.reset();
                throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
            }
            *FFileStringList = SplitTextLines(platform::fromAnsi(file.readAll()));
        }
    }
    return *FFileStringList;
}

void TLongTextStore::SaveFileStringList()
{
    // A store that was never loaded has no changes, and the file on disk stays as it is.
    if (!FFileStringList)
        return;
    const QString path = TXBase::FindFileIgnoringCase(m_currSaveDir() + MemoFileName());
    QString text;
    for (const QString &line : *FFileStringList)
        text += line + QStringLiteral("\r\n");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(platform::toAnsi(text)) < 0 || !file.commit())
        throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

// Only the first line of an entry can open it: a Base64 line ending in "="
// must not be taken for a key.
qsizetype TLongTextStore::EntryLine(const QString &key)
{
    const QStringList &lines = GetFileStringList();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || (i > 0 && !lines[i - 1].isEmpty()))
            continue;
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(lines[i]).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Needs a loaded store; EntryLine, which yields first, has loaded it.
qsizetype TLongTextStore::EntryEnd(qsizetype first) const
{
    const QStringList &lines = *FFileStringList;
    qsizetype j = first + 1;
    while (j < lines.size() && !lines[j].isEmpty())
        ++j;
    return j; // the empty line that closes the entry, or the end
}

QString TLongTextStore::ShraniLongText(const QString &key, const QString &value)
{
    QStringList &lines = GetFileStringList();
    if (value.size() < LongTextLength)
        return value;
    QStringList block = SplitTextLines(Base64EncodeText(value));
    block[0] = key + QLatin1Char('=') + block[0];
    block << QString();
    const qsizetype at = EntryLine(key);
    if (at >= 0) {
        // The closing empty line is removed with the entry, since block brings its own; min covers
        // a last entry that has none.
        const qsizetype end = std::min(EntryEnd(at) + 1, lines.size());
        lines.remove(at, end - at);
        for (qsizetype i = 0; i < block.size(); ++i)
            lines.insert(at + i, block[i]);
    } else {
        // Without an empty line in between, the new key would be read as a continuation of the
        // entry before it.
        if (!lines.isEmpty() && !lines.last().isEmpty())
            lines << QString();
        lines << block;
    }
    return Marker();
}

QString TLongTextStore::PreberiLongText(const QString &key, const QString &value)
{
    const QStringList &lines = GetFileStringList();
    if (value != Marker())
        return value;
    const qsizetype at = EntryLine(key);
    if (at < 0)
        return {};
    // Only the first "=" ends the key; later ones are Base64 padding and stay.
    QString base64 = lines[at].mid(lines[at].indexOf(QLatin1Char('=')) + 1) + QStringLiteral("\r\n");
    for (qsizetype i = at + 1, end = EntryEnd(at); i < end; ++i)
        base64 += lines[i] + QStringLiteral("\r\n");
    return Base64DecodeText(base64);
}

} // namespace tavo::dbf
