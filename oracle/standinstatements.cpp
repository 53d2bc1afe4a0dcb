/*
 * Keeps translated statements in a list ordered by last use, with a hash from key to list
 * position, so lookup, promotion and removal need no scan. The list, the hash and the character
 * total change together: insert adds to all three and drop, which clear and insert also use, takes
 * from all three.
 */
#include "oracle/standinstatements.h"

namespace tavo::ora::standin {

QString StatementCache::key(const QString &text, const QList<BindValue> &binds)
{
    QString k;
    k.reserve(text.size() + binds.size() * 12 + 1);
    k += text;
    // Characters no statement holds part the text from the binds, and each bind's type
    // from its name.
    for (const BindValue &b : binds) {
        k += QChar(0x1);
        k += b.name;
        k += QChar(0x2 + int(b.type));
    }
    return k;
}

std::shared_ptr<CachedStatement> StatementCache::find(const QString &key)
{
    const auto it = index_.constFind(key);
    if (it == index_.constEnd())
        return nullptr;
    // Splicing relinks the node without copying it, so the iterators held in index_ stay valid.
    order_.splice(order_.begin(), order_, *it);
    return (*it)->statement;
}

std::shared_ptr<CachedStatement> StatementCache::insert(const QString &key, tr::Translation translation)
{
    auto statement = std::make_shared<CachedStatement>();
    statement->translation = std::move(translation);
    if (key.size() > maxChars_)
        return statement;
    if (const auto old = index_.constFind(key); old != index_.constEnd())
        drop(*old);
    order_.push_front(Entry{key, statement});
    index_.insert(key, order_.begin());
    chars_ += key.size();
    // Starts at the oldest entry. The result is shared, so a caller's statement outlives its
    // entry.
    while (!order_.empty() && (int(order_.size()) > maxEntries_ || chars_ > maxChars_))
        drop(std::prev(order_.end()));
    return statement;
}

void StatementCache::drop(std::list<Entry>::iterator it)
{
    // Moves the names out, so whoever still holds the statement finds them empty.
    for (QByteArray &name : it->statement->prepared)
        if (!name.isEmpty())
            droppedNames_.push_back(std::exchange(name, QByteArray()));
    it->statement->dropped = true;
    chars_ -= it->key.size();
    // The key lives in the entry, so the index goes first.
    index_.remove(it->key);
    order_.erase(it);
}

void StatementCache::clear()
{
    while (!order_.empty())
        drop(order_.begin());
}

std::vector<QByteArray> StatementCache::takeDroppedNames() { return std::exchange(droppedNames_, {}); }

} // namespace tavo::ora::standin
