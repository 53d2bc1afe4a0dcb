#pragma once
// Objects named through a database link: [owner.]object@link[.domain]. The stand-in keeps
// a link's remote objects as foreign tables in local schemas named "<link>@<owner>" (and
// "<link>@" for an object named without owner: the link user's own objects and the remote
// dictionary views), so a reference through a link becomes a plain qualified name there.
// The rewrite works on the text before everything else, so queries, DML, %ROWTYPE and
// cursors of blocks all see the plain name; positions are mapped back to the text given.
#include "oracle/translator/translator.h"

namespace tavo::ora::tr {

// The local schema of a link's objects (names as stored: lower case, link parts joined by ".").
QString linkSchema(const QString &link, const QString &owner);

// The text with every object@link replaced, and the spans copied from the original
// (pgStart = offset in the new text). Returns false when the text names no link.
bool replaceLinkReferences(const QString &oracleText, QString *out, QList<Translation::Segment> *copied);

// Translation of a text that names objects through links: true with *r filled, or false
// when the text names none (or is DDL the server emulates from its original text). A
// query through a link starts a transaction, as Oracle's distributed queries do.
bool translateThroughLinks(const QString &oracleText, const TranslationContext &ctx, Translation *r);

} // namespace tavo::ora::tr
