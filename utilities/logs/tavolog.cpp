/*
 * Asks a database function for one month's log in pieces, joins them and cuts the text into
 * records, walking from the last line to the first so that the last record becomes the top row.
 * The rows go to the grid model and the descriptions to aOpisi under the same index, which both
 * the selection handler and the save rely on. The constructor ends with FormCreate, which sets the
 * defaults; runAutomatic then sets its kind and flag, and the first activation does the loading.
 */
#include "utilities/logs/tavolog.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"
#include "utilities/frame/jobcontrol.h"
#include "utilities/logs/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

QLineEdit *edit(QWidget *owner, const char *name, const QString &text = {})
{
    auto *e = new QLineEdit(text, owner);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A piece of a header line up to the next "/" from `from` (the rest when
// there is none); `from` moves past the "/".
QString piece(const QString &line, qsizetype &from)
{
    // After the last piece `from` is -1, so asking for more gives empty strings; a header line
    // with too few fields therefore yields blank cells.
    if (from < 0 || from > line.size())
        return {};
    const qsizetype slash = line.indexOf(u'/', from);
    const QString text = slash < 0 ? line.mid(from) : line.mid(from, slash - from);
    from = slash < 0 ? -1 : slash + 1;
    return text;
}

} // namespace

TfmTavoLog::TfmTavoLog(workbench::TMainContext &main, QWidget *parent) : QDialog(parent, Qt::Window), main(main)
{
    setObjectName(QStringLiteral("fmTavoLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
    const bool slo = main.slovenian();
    auto *lay = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->setEditable(true);
    edYear = edit(this, "edYear");
    edYear->setMaxLength(4);
    edMonth = edit(this, "edMonth");
    edMonth->setMaxLength(2);
    edFilter = edit(this, "edFilter");
    edTraja = edit(this, "edTraja", QStringLiteral("0"));
    // labels[i] stands above fields[i], so both arrays must keep the same order and length. The
    // texts pass through fromLatin1, so a letter such as "ž" can't be put here.
    const std::pair<const char *, const char *> labels[] = {
        {"Kind:", "Tip:"}, {"Year:", "Leto:"}, {"Month:", "Mesec:"}, {"Filter:", "Filter:"}, {"Trajanje:", "Trajanje:"}};
    QWidget *fields[] = {cbKind, edYear, edMonth, edFilter, edTraja};
    for (int i = 0; i < 5; ++i) {
        top->addWidget(new QLabel(QString::fromLatin1(slo ? labels[i].second : labels[i].first), this), 0, i);
        top->addWidget(fields[i], 1, i);
    }
    btRefresh = new QPushButton(slo ? QStringLiteral("Osveži") : QStringLiteral("Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    btSave = new QPushButton(slo ? QStringLiteral("Shrani") : QStringLiteral("&Save"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btExit = new QPushButton(slo ? main.nizExit : QStringLiteral("Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    top->addWidget(btRefresh, 1, 5);
    top->addWidget(btSave, 1, 6);
    top->addWidget(btExit, 1, 7);
    lay->addLayout(top);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();
    sgPrikaz = new QTableView(this);
    sgPrikaz->setObjectName(QStringLiteral("sgPrikaz"));
    prikaz = new TStringGridModel(3, sgPrikaz);
    sgPrikaz->setModel(prikaz);
    sgPrikaz->verticalHeader()->hide();
    sgPrikaz->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPrikaz->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPrikaz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    prikaz->setHeaders(slo ? QStringList{QStringLiteral("Datum"), QStringLiteral("Uporabnik"), QStringLiteral("Akcija")}
                           : QStringList{QStringLiteral("Date"), QStringLiteral("User"), QStringLiteral("Action")});
    // Row 0 is a placeholder that stays hidden, so that grid rows and aOpisi can both count
    // records from 1; row 1 is a blank line to show before the first reading.
    prikaz->setRows({QStringList(), QStringList()});
    sgPrikaz->setRowHidden(0, true);
    lay->addWidget(sgPrikaz, 2);
    meOpis = new QPlainTextEdit(this);
    meOpis->setObjectName(QStringLiteral("meOpis"));
    meOpis->setReadOnly(true);
    lay->addWidget(meOpis, 1);
    lay->addWidget(Memo1);

    quBeri.SetSession(&main.osOracle);
    quBeri.SetSQL(QStringLiteral("begin\n"
                                 "   :retNiz:=darv.pckOsnUtil.TAVO_showLog(:leto,:mesec,:tip,:flt,:cas);\n"
                                 "end;"));
    // The names must match the placeholders of the block above; these five are text, while cas is
    // bound as a number.
    for (const char *v : {"retNiz", "leto", "mesec", "tip", "flt"})
        quBeri.DeclareVariable(QString::fromLatin1(v), ora::otString);
    quBeri.DeclareVariable(QStringLiteral("cas"), ora::otInteger);

    connect(btRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshClick(); }); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btExit, &QPushButton::clicked, this, [this] { btExitClick(); });
    connect(edTraja, &QLineEdit::editingFinished, this, [this] { edTrajaExit(); });
    // textEdited fires only for the user's typing, so the setText here doesn't call the handler
    // again.
    connect(edFilter, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            edFilter->setText(t.toUpper());
    });
    // The selection model comes into being with setModel, so this connection has to follow it;
    // setting another model on the view would leave the connection on the old one.
    connect(sgPrikaz->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { sgPrikazClick(); });

    guarded([this] { FormCreate(); });
}

TfmTavoLog *TfmTavoLog::open(workbench::TMainContext &main)
{
    auto *form = new TfmTavoLog(main);
    form->show();
    return form;
}

// The order matters: construction runs FormCreate, which puts "LONG" in the kind and clears
// autoStart, so both are set after it, and before showing, because the first activation reads the
// flag.
void TfmTavoLog::runAutomatic(workbench::TMainContext &main, const QString &kind)
{
    auto *form = new TfmTavoLog(main);
    form->cbKind->setCurrentText(kind);
    form->autoStart = true;
    common::showModal(*form);
}

void TfmTavoLog::FormCreate()
{
    nizDecrease = main.slovenian()
                      ? QStringLiteral("Preveri obstoj datoteke ! (PR107PAR-LogDirPath  ali v INITxxx.ORA : UTL_FILE_DIR=xxxxx ")
                      : QStringLiteral("Check existence of file ! (PR107PAR-LogDirPath  or in INITxxx.ORA : UTL_FILE_DIR=xxxxx ");
    // Month and year are cut out by position: "05.03.2024" gives "03" and "2024".
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    edMonth->setText(today.mid(3, 2));
    edYear->setText(today.mid(6, 4));
    autoStart = false;
    cbKind->clear();
    for (const QString &kind : main.currShowLogType.split(u','))
        if (!kind.trimmed().isEmpty())
            cbKind->addItem(kind.trimmed());
    // The box is editable, so this text stands even when the list of kinds doesn't contain it.
    cbKind->setCurrentText(QStringLiteral("LONG"));
    setWindowTitle(main.slovenian() ? QStringLiteral("Prikaži TAVOLOG datoteko") : QStringLiteral("Show VELKORA Log File"));
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    // The folder is only shown in the title; without a parameter row it is left empty.
    q.SetSQL(QStringLiteral("select val1_107  from darv.pr107par  where attr_007='LogDirPath'"));
    q.Execute();
    const QString folder = q.Eof() ? QString() : q.FieldAsString(0);
    q.Close();
    setWindowTitle(windowTitle() + QStringLiteral("     pot: ") + folder.toUpper());
}

// Runs FormActivate once, on the first show or activation, whichever comes first. The flag is set
// before the call, so events arriving while the log loads can't start it again.
bool TfmTavoLog::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate || (e->type() == QEvent::Show && !m_activated)) {
        if (!m_activated) {
            m_activated = true;
            FormActivate();
        }
    }
    return QDialog::event(e);
}

// Loads the current month with no filter and a duration of 0, but only in automatic mode; the kind
// stays as runAutomatic set it.
void TfmTavoLog::FormActivate()
{
    if (!autoStart)
        return;
    autoStart = false;
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    edMonth->setText(today.mid(3, 2));
    edYear->setText(today.mid(6, 4));
    edFilter->clear();
    edTraja->setText(QStringLiteral("0"));
    guarded([this] { btRefreshClick(); });
    sgPrikaz->setFocus();
}

void TfmTavoLog::btRefreshClick()
{
    quBeri.SetVariable(QStringLiteral("leto"), edYear->text());
    quBeri.SetVariable(QStringLiteral("mesec"), edMonth->text());
    quBeri.SetVariable(QStringLiteral("tip"), cbKind->currentText());
    quBeri.SetVariable(QStringLiteral("flt"), edFilter->text());
    // Text that isn't a number is bound as 0.
    quBeri.SetVariable(QStringLiteral("cas"), edTraja->text().trimmed().toLongLong());
    QString text;
    for (;;) {
        // Cleared before each call so that the previous piece can't be taken for a new answer. The
        // inputs stay the same throughout, so the loop relies on the server to move on to the next
        // piece.
        quBeri.SetVariable(QStringLiteral("retNiz"), QVariant());
        quBeri.Execute();
        // A missing answer ends the reading as the end mark does (the loop
        // must not wait for ever on a server that gives nothing).
        if (quBeri.VariableIsNull(QStringLiteral("retNiz")))
            break;
        const QString answer = quBeri.GetVariable(QStringLiteral("retNiz")).toString();
        // Leaves before the grid and aOpisi are touched, so the earlier list stays on view.
        if (answer == u"NOK") {
            showPlain(nizDecrease);
            return;
        }
        if (answer == u"END")
            break;
        // Joined with nothing between, as a line may begin in one piece and end in the next;
        // splitting has to wait for the whole text.
        text += answer;
    }
    // The raw text stays out of the hidden memo (laying out megabytes of
    // text nobody sees is most of the work otherwise); the memo takes the
    // text to be saved.
    Memo1->clear();
    QStringList lines = text.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // The rows are built apart and shown at once (row 0 is the header row).
    QList<QStringList> rows{QStringList(3, QString())};
    // Counts the reserved row 0 as well, so 1 means that no record was found.
    lnOpisi = 1;
    aOpisi = QStringList{QString()};
    QStringList buffer;   // filled backwards
    // The last line is the empty one after the text's last line break.
    for (qsizetype i = lines.size() - 2; i >= 0; --i) {
        const QString &line = lines[i];
        // Walking upwards, the lines of a description come before their header, so they wait in
        // the buffer until a line starting with "##" claims them.
        if (!line.startsWith(QStringLiteral("##"))) {
            buffer << line;
            continue;
        }
        QString description;
        // Reading the buffer from its end restores the order: lines a, b were buffered as b, a and
        // come out as a, b.
        for (qsizetype b = buffer.size() - 1; b >= 0; --b)
            description += buffer[b] + QStringLiteral("\r\n");
        buffer.clear();
        aOpisi << description;
        // Characters 2 and 3 hold the day and the fields start at 5. With month 03 and year 2024,
        // "##05/12:30:11/ANA/LOGIN" gives "05.03.2024  12:30:11", "ANA" and "LOGIN", each after
        // its leading blanks.
        qsizetype from = 5;
        const QString time = piece(line, from);
        const QString user = piece(line, from);
        const QString action = piece(line, from);
        rows << QStringList{u' ' + line.mid(2, 2) + u'.' + edMonth->text() + u'.' + edYear->text() +
                                QStringLiteral("  ") + time,
                            QStringLiteral("  ") + user, QStringLiteral("  ") + action};
        ++lnOpisi;
    }
    // An empty log still gets one blank visible row; it has no entry in aOpisi, so selecting it
    // shows an empty description.
    if (lnOpisi == 1)
        rows << QStringList(3, QString());
    prikaz->setRows(std::move(rows));
    sgPrikaz->setRowHidden(0, true);
    if (lnOpisi == 1) {
        meOpis->clear();
    } else {
        sgPrikaz->selectRow(1);
        // Called directly too, because the signal comes only when the current row changes, and the
        // new list may begin on the same row.
        sgPrikazClick();
    }
}

void TfmTavoLog::sgPrikazClick()
{
    // With no current row this is -1, which the range check turns into an empty description.
    const int row = sgPrikaz->currentIndex().row();
    meOpis->setPlainText(row >= 1 && row < aOpisi.size() ? aOpisi[row] : QString());
}

void TfmTavoLog::btSaveClick()
{
    QStringList out;
    for (int row = 0; row < prikaz->rowCount(); ++row) {
        QStringList cells;
        // The cells of row 0 are blank, so the column titles are taken from the model's headers
        // instead.
        for (int c = 0; c < 3; ++c)
            cells << (row == 0 ? prikaz->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : prikaz->cell(row, c));
        out << cells.join(u'\t');
        if (row >= 1 && row < aOpisi.size()) {
            meOpis->setPlainText(aOpisi[row]);
            // Description lines follow their record, indented by a tab. Every description ends in
            // a line break, so the split leaves an empty last part, dropped here along with blank
            // lines.
            for (const QString &line : aOpisi[row].split(QStringLiteral("\r\n")))
                if (!line.isEmpty())
                    out << u'\t' + line;
        }
    }
    Memo1->setPlainText(out.join(u'\n'));
    common::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("Text (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    const QString file = common::askFileName(this, request);
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        showPlain(f.errorString() + QStringLiteral(": ") + file);
        return;
    }
    // The line ends are written out in full because the file is opened without text mode, which
    // would otherwise translate them on Windows.
    QByteArray bytes;
    for (const QString &line : out)
        bytes += platform::toAnsi(line) + "\r\n";
    // QFile buffers its output, so a full disk may show only at the flush; both results are
    // checked.
    if (f.write(bytes) != bytes.size() || !f.flush())
        showPlain(f.errorString() + QStringLiteral(": ") + file);
}

// Empty, non-numeric or too large entries become "0"; " 15 " is accepted and left as typed.
void TfmTavoLog::edTrajaExit()
{
    bool ok = false;
    edTraja->text().trimmed().toLongLong(&ok);
    if (!ok)
        edTraja->setText(QStringLiteral("0"));
}

void TfmTavoLog::btExitClick()
{
    close();
}

} // namespace tavo::utilities
