/*
 * Turns Oracle column descriptions into DBF field lists, creates the exchange files from them and
 * opens such files again. generirajDBF reads the dictionary through the context's quCol, passes
 * each column through prirediTip and gives the finished list to kreirajDBF, which writes the file
 * through taDBF. File names from the save folder go through rfsPath, so currSaveDir must be set
 * first.
 */
#include "refresh/frame/exchangedbf.h"

#include "refresh/frame/rfscontext.h"

namespace tavo::refresh {

void prirediTip(QString &tip, int &dolz, int &dec, TipMapping mapping)
{
    const bool splosna = mapping == TipMapping::Splosna;
    if (tip == u"INTEGER" || tip == u"NUMBER") {
        // Numbers travel as text, so the point needs a place of its own: 9 digits with scale 2
        // become C 10.
        if (dec != 0)
            dolz += 1;  // the decimal point
        tip = QStringLiteral("C");
        dec = 0;
    } else if (tip == u"DATE") {
        tip = splosna ? QStringLiteral("C") : QStringLiteral("D");
        dolz = splosna ? 19 : 8;
        dec = 0;
    } else if (tip == u"VARCHAR2" && dolz >= 256) {
        // The general mapping keeps the length, so VARCHAR2 of 400 stays C 400; the other one
        // makes it a memo field, whose 10 characters only refer to the text.
        if (splosna) {
            tip = QStringLiteral("C");
        } else {
            tip = QStringLiteral("M");
            dolz = 10;
            dec = 0;
        }
    } else if (splosna && !tip.isEmpty() && QStringLiteral("LONG,CLOB,BLOB").contains(tip)) {
        tip = QStringLiteral("M");
        dolz = 10;
        dec = 0;
    } else if (!splosna && (tip.contains(QStringLiteral("LONG")) || tip.contains(QStringLiteral("BLOB")))) {
        tip = QStringLiteral("M");
        dolz = 10;
        dec = 0;
    } else {
        tip = QStringLiteral("C");
    }
}

QString imeDoPike(const QString &text, bool cut)
{
    const qsizetype dot = text.indexOf(u'.');
    return cut && dot >= 0 ? text.left(dot) : text;
}

bool kreirajDBF(TRfsContext &fm, const QString &fileName, const QList<tipDBFStruktura> &list, int count)
{
    bool ok = false;
    try {
        QStringList lines;
        // One line per field, such as POPRAVI=C1; a count beyond the list stops at its end.
        for (int i = 0; i < count && i < list.size(); ++i)
            lines << list[i].polje + u'=' + list[i].tip + QString::number(list[i].dolzina);
        ok = fm.taDBF.DBFCreate(fileName, lines);
        // An error while closing also counts as a failed creation.
        if (fm.taDBF.Active())
            fm.taDBF.Close();
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        ShowMessage(QStringLiteral("Neuspešno kreiranje tabele:") + fileName);
    return ok;
}

bool generirajDBF(TRfsContext &fm, const QString &upor, const QString &tabela)
{
    constexpr int kMaxColumns = 250;
    QList<tipDBFStruktura> list;
    list << tipDBFStruktura{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0};
    ora::TOracleQuery &q = fm.quCol;
    q.Close();
    q.SetVariable(QStringLiteral("upor"), upor);
    q.SetVariable(QStringLiteral("tabela"), tabela);
    q.Execute();
    // POPRAVI is already in the list, so "<=" lets in 250 columns after it.
    for (; !q.Eof() && list.size() <= kMaxColumns; q.Next()) {
        // Kept apart because prirediTip overwrites tip, and the sign rule below still needs the
        // Oracle type.
        const QString original = q.FieldAsString(QStringLiteral("DATA_TYPE"));
        QString tip = original;
        const int precision = q.FieldIsNull(QStringLiteral("DATA_PRECISION"))
                                  ? 0 : int(q.FieldAsInteger(QStringLiteral("DATA_PRECISION")));
        // Without a precision the column's length in the dictionary is used. NUMBER(9,2) starts at
        // 9, gets 10 for the point and ends at 11 with the sign.
        int dolz = precision >= 1 ? precision : int(q.FieldAsInteger(QStringLiteral("DATA_LENGTH")));
        int dec = q.FieldIsNull(QStringLiteral("DATA_SCALE")) ? 0 : int(q.FieldAsInteger(QStringLiteral("DATA_SCALE")));
        prirediTip(tip, dolz, dec);
        // Room for the minus sign, so a negative value is never cut. NUMBER
        // without a precision keeps the dictionary's 22 characters.
        if ((original == u"NUMBER" || original == u"INTEGER") && precision >= 1)
            dolz += 1;
        list << tipDBFStruktura{q.FieldAsString(QStringLiteral("COLUMN_NAME")), tip, dolz, dec};
    }
    q.Close();
    if (tabela == u"PR908CXR")
        list << tipDBFStruktura{QStringLiteral("CODE_055"), QStringLiteral("C"), 10, 0};
    return kreirajDBF(fm, rfsPath(fm.currSaveDir, tabela), list, int(list.size()));
}

bool odpriTabelo(TRfsContext &fm, dbf::TXBase &engine, const QString &name, const QString &searchField)
{
    // The engine object is reused, so it must let go of its former file before it gets a new name.
    if (engine.Active())
        engine.Close();
    bool ok = true;
    try {
        engine.setFilename(rfsPath(fm.currSaveDir, name.contains(u'.') ? name : name + QStringLiteral(".DBF")));
        engine.Open();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("NE MOREM ODPRETI tabele: ") + name);
        ok = false;
    }
    if (!searchField.isEmpty())
        engine.setSearchField(searchField);
    return ok;
}

} // namespace tavo::refresh
