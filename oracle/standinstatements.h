#pragma once
// The stand-in driver's statement cache of one session: translations of the Oracle
// texts it ran, keyed by the text and the bind types (a block's routine and the casts
// of its binds follow the types), least recently used first out. Beside a translation
// it keeps what the session learned of the statement: the server-side prepared
// statements made for it, and whether its rows came whole with the first fetch.
#include "oracle/oracletypes.h"
#include "oracle/translator/translator.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <list>
#include <memory>
#include <vector>

namespace tavo::ora::standin {

struct CachedStatement {
    tr::Translation translation;
    int runs = 0;                  // completed runs
    // Names of the server's prepared statements, untyped and typed binds; empty until made.
    QByteArray prepared[2];
    // A query whose rows all came with the first fetch last time.
    bool fitsFirstFetch = false;
    // A run of it changed something (a query calling a function that writes).
    bool wrote = false;
    // The server could not infer the types of its binds: they go typed.
    bool typedBinds = false;
    bool dropped = false;          // out of the cache: its prepared statements are going
};

class StatementCache {
public:
    explicit StatementCache(int maxEntries = 256, qsizetype maxChars = 2 * 1024 * 1024)
        : maxEntries_(maxEntries), maxChars_(maxChars) {}

    // The key of a text run with these binds.
    static QString key(const QString &text, const QList<BindValue> &binds);

    // The statement under key, now the most recently used; null when absent.
    std::shared_ptr<CachedStatement> find(const QString &key);
    // Keeps a translation under key, dropping the least recently used beyond the bounds.
    // A text longer than the bound of all texts is not kept.
    std::shared_ptr<CachedStatement> insert(const QString &key, tr::Translation translation);
    // Forgets every statement (the catalog the translations asked may have changed).
    void clear();
    // Prepared statements of the statements dropped since the last call: the server
    // should forget them.
    std::vector<QByteArray> takeDroppedNames();
    int size() const { return int(order_.size()); }

private:
    struct Entry {
        QString key;
        std::shared_ptr<CachedStatement> statement;
    };
    void drop(std::list<Entry>::iterator it);

    int maxEntries_;
    qsizetype maxChars_;
    qsizetype chars_ = 0;
    std::list<Entry> order_;   // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    std::vector<QByteArray> droppedNames_;
};

} // namespace tavo::ora::standin
