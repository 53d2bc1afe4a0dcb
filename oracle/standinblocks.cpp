// PL/SQL blocks: the routine a block becomes, made once per session, its CALL, and
// the out values the CALL's row gives back.
#include "oracle/standinconnection.h"
#include "oracle/standinvalues.h"

namespace tavo::ora::standin {

void StandinConnection::takeOutValues(const tr::Translation &t, const PGresult *r, QList<BindValue> &binds,
                                      std::vector<std::pair<QString, QByteArray>> *portals)
{
    // The CALL's row holds the INOUT parameters, one column per bind in $n order.
    if (PQntuples(r) != 1)
        return;
    for (int c = 0; c < PQnfields(r) && c < t.binds.size(); ++c) {
        for (BindValue &b : binds) {
            if (b.name.compare(t.binds[c], Qt::CaseInsensitive) != 0)
                continue;
            if (b.type == otCursor) {
                b.value = QVariant();
                if (!PQgetisnull(r, 0, c))
                    portals->emplace_back(b.name, quoteIdent(QString::fromUtf8(PQgetvalue(r, 0, c))).toUtf8());
                break;
            }
            const QVariant v = typedValue(r, 0, c, fieldInfo(r, c));
            switch (b.type) {
            case otInteger:
                b.value = v.isValid() ? QVariant(v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong())
                                      : QVariant();
                break;
            case otFloat:
                b.value = v.isValid() ? QVariant(v.toDouble()) : QVariant();
                break;
            case otDate:
                b.value = v.isValid() ? QVariant(v.toDateTime()) : QVariant();
                break;
            case otBLOB:
                b.value = v;
                break;
            default:
                b.value = v.isValid() && v.typeId() != QMetaType::QString ? QVariant(v.toString()) : v;
                break;
            }
            break;
        }
    }
}

char StandinConnection::routineKind(const QString &schema, const QString &name)
{
    const QString key = schema + '.' + name;
    const auto cached = routineKinds_.constFind(key);
    if (cached != routineKinds_.constEnd())
        return *cached;
    BindValue b[2] = {{"SCHEMA", otString, schema.isEmpty() ? QString() : schema}, {"NAME", otString, name}};
    const std::vector<const BindValue *> params{&b[0], &b[1]};
    std::vector<Result> r = run({{"SELECT p.prokind FROM pg_proc p JOIN pg_namespace ns ON ns.oid = p.pronamespace "
                                  "WHERE p.proname = $2::text AND (ns.nspname = $1::text OR ($1::text IS NULL "
                                  "AND ns.nspname = ANY (current_schemas(true)))) LIMIT 1",
                                  &params, false}});
    if (firstError(r) >= 0)
        return '?';   // not known: the call decides at run time
    const char kind = PQntuples(r[0].get()) > 0 ? PQgetvalue(r[0].get(), 0, 0)[0] : char(0);
    if (!kind) {
        // A unit kept INVALID has no routine, but Oracle names it invalid (PLS-00905), not
        // unknown: its call is left to run, where that error is made.
        const bool packaged = schema.contains(u'$');
        if (packaged ? !invalidUnitType(schema.section(u'$', 0, 0), schema.section(u'$', 1), true).isEmpty()
                     : !invalidUnitType(schema.isEmpty() ? context_.currentSchema : schema, name, false).isEmpty()
                           || (!schema.isEmpty() && !invalidUnitType(context_.currentSchema, schema, true).isEmpty()))
            return '?';
    }
    // A missing routine may be created by the next statement (in this session or another):
    // only an answer that names a routine is kept.
    if (kind)
        routineKinds_.insert(key, kind);
    return kind;
}

void StandinConnection::ensureBlockRoutine(const tr::Translation &t, const QString &text)
{
    if (t.setup.isEmpty() || blockRoutines_.contains(t.routine) || txnBlockRoutines_.contains(t.routine))
        return;
    // The routine and its local subprograms are several statements: the simple protocol,
    // outside the pipeline. Inside a transaction a savepoint keeps a failure to itself.
    settleReadAhead();
    drainPending();
    const bool inTxn = pgTxnOpen();
    const QByteArray sql = inTxn ? "SAVEPOINT tavo_setup;\n" + t.setup.toUtf8() + ";\nRELEASE SAVEPOINT tavo_setup"
                                 : t.setup.toUtf8();
    PQexitPipelineMode(conn_);
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        callActive_ = true;
    }
    Result res(PQexec(conn_, sql.constData()));
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        callActive_ = false;
    }
    if (PQstatus(conn_) == CONNECTION_BAD) {
        if (const char *state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE))
            killed_ = killed_ || qstrcmp(state, "57P01") == 0;
        connectionLost();
    }
    if (PQresultStatus(res.get()) == PGRES_FATAL_ERROR) {
        // A compile error: placed in the block's own text, as Oracle's ORA-06550 is.
        const ServerError se = serverError(res.get());
        EOracleError mapped = mapServerError(se);
        int line = 0, column = 0;
        const int prefix = inTxn ? int(QStringLiteral("SAVEPOINT tavo_setup;\n").size()) : 0;
        if (se.position > 0 && se.position - 1 - prefix >= 0)
            tr::lineAndColumn(text, t.originalOffsetInSetup(se.position - 1 - prefix), &line, &column);
        if (inTxn) {
            Result undo(PQexec(conn_, "ROLLBACK TO SAVEPOINT tavo_setup; RELEASE SAVEPOINT tavo_setup"));
        }
        PQenterPipelineMode(conn_);
        if (se.sqlstate.startsWith(QLatin1String("57")))   // cancelled, not a compile error
            throw mapped;
        const QString where = line > 0 ? QStringLiteral("line %1, column %2:\n").arg(line).arg(column) : QString();
        throw EOracleError(6550, oraText(6550, where + mapped.Message()), line, column);
    }
    PQenterPipelineMode(conn_);
    (inTxn ? txnBlockRoutines_ : blockRoutines_).insert(t.routine);
}

ExecuteResult StandinConnection::runBlock(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                          bool typed, const QString &text, QList<BindValue> &binds, int firstFetch)
{
    if (!t.commits) {
        ensureBlockRoutine(t, text);
        dynamicDdl_ = false;
        ExecuteResult out = runInTransaction(t, params, typed, text, false, &binds, firstFetch);
        // It ran DDL through EXECUTE IMMEDIATE of a text known only then (the server said so):
        // Oracle commits that DDL and what was pending before it.
        if (std::exchange(dynamicDdl_, false))
            commit();
        return out;
    }
    // PostgreSQL refuses COMMIT inside a CALL made within a transaction block: pending
    // work is committed first and the CALL runs on its own.
    drainCursors();
    if (pgTxnOpen()) {
        std::vector<Result> r = run({{"COMMIT"}});
        oraTxn_ = linkTxn_ = false;
        transactionEnded(firstError(r) < 0);
        if (firstError(r) >= 0)
            throw errorOf(r[0].get());
    }
    ensureBlockRoutine(t, text);
    std::vector<Result> res = run({{t.sql.toUtf8(), &params, typed}, preparedStep(kXidCheck)});
    if (firstError(res) >= 0)
        throw blockError(res[0].get(), t, text);
    oraTxn_ = linkTxn_ = false;
    ExecuteResult out;
    std::vector<std::pair<QString, QByteArray>> portals;   // gone with the block's own commit
    if (PQresultStatus(res[0].get()) == PGRES_TUPLES_OK)
        takeOutValues(t, res[0].get(), binds, &portals);
    return out;
}

} // namespace tavo::ora::standin
