#pragma once
// The long-text store: values too long for a DBF field travel Base64-encoded
// in TAVOMEMO.txt beside the exchange files, and the field holds a marker.
// The host (TAVO_RFS's main window) owns one store and gives it the save folder.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavo::dbf {

class TLongTextStore
{
public:
    static constexpr int LongTextLength = 256;  // values this long or longer go to the file
    static QString Marker();                    // "MEMO_SAVEDINFILE"
    static QString MemoFileName();              // "TAVOMEMO.txt"

    // currSaveDir gives the save folder of the moment; the file name is
    // appended to it directly, so it ends with a separator.
    explicit TLongTextStore(std::function<QString()> currSaveDir);

    QString ShraniLongText(const QString &key, const QString &value);
    QString PreberiLongText(const QString &key, const QString &value);
    // The store as the lines of its file; created (and loaded) on the first call.
    QStringList &GetFileStringList();
    // Writes the store when it exists; write failures raise EStreamError.
    void SaveFileStringList();
    bool Exists() const { return FFileStringList.has_value(); }

private:
    // Index of the line that opens the entry of key, -1 when absent.
    qsizetype EntryLine(const QString &key);
    qsizetype EntryEnd(qsizetype first) const;

    std::function<QString()> m_currSaveDir;
    std::optional<QStringList> FFileStringList;
};

} // namespace tavo::dbf
